// The window backend: shows the screen in an SDL2 window, zoomed by a whole
// number and letterboxed (picture_view.h paints it into the window's surface,
// and only the changed areas are sent to the display), and turns the window's
// keyboard events into getch codes (window_keys.h) and its mouse presses and
// wheel notches into pointer input (pointer_input.h). Start reading at
// WindowBackend::next_input. The rooms beside it: SDL's lifetime and the
// choice of display (sdl_video.h, video_driver.h), the window's size and
// place (placement.h), full screen (full_screen.h), waiting for events
// (event_pump.h), a lost display (display_watch.h), the --stats figures
// (frame_timing.h), and the message box shown after the window has closed
// (message_box.cpp).
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/backend.h"
#include "backend/window_module.h"
#include "image/png_image.h"
#include "os/signals.h"
#include "os/streams.h"
#include "window/display_watch.h"
#include "window/event_pump.h"
#include "window/frame_timing.h"
#include "window/full_screen.h"
#include "window/picture_view.h"
#include "window/placement.h"
#include "window/pointer_input.h"
#include "window/sdl_video.h"
#include "window/video_driver.h"
#include "window/window_keys.h"
#include "window_icon.h"   // docs/icons/morvilka-64.png, made at build time

namespace {

struct PendingInput {
  Input input;
  std::uint64_t seen_count = 0;
  bool ends_key_event = false;   // the last code a key event gave: its frame is timed
};

class WindowBackend final : public Backend {
 public:
  explicit WindowBackend(const BackendSettings& settings);
  WindowBackend(const WindowBackend&) = delete;
  WindowBackend& operator=(const WindowBackend&) = delete;
  WindowBackend(WindowBackend&&) = delete;
  WindowBackend& operator=(WindowBackend&&) = delete;
  ~WindowBackend() override;

  [[nodiscard]] bool is_open() const { return window_ != nullptr && open_error_.empty(); }
  [[nodiscard]] const std::string& open_error() const { return open_error_; }

  Input next_input(const Frame& frame) override;
  void show_status(const std::string& text) override {
    if (!display_lost()) SDL_SetWindowTitle(window_.get(), text.c_str());
  }
  // Full screen hides the title.
  [[nodiscard]] bool status_hidden() const override {
    return !display_lost() && full_screen_.active(window_.get());
  }

 private:
  void show(const Frame& frame);
  void set_icon();
  SDL_Surface* surface();
  void show_all();
  void handle(const SeenEvent& seen);
  void queue_codes(const std::vector<int>& codes, std::uint64_t seen_count);
  void queue_pointer(const Input& input);
  void toggle_fullscreen();

  BackendSettings settings_;
  PictureView view_;
  std::string open_error_;
  // Declared in the order they are made, so they are destroyed in reverse.
  SdlVideo video_;
  WindowHandle window_;
  // The window's surface, owned by SDL; null after a resize, until fetched again.
  SDL_Surface* surface_ = nullptr;
  WindowPlacement placement_;
  FullScreen full_screen_;
  EventPump pump_;
  KeyTranslator translator_;
  std::deque<PendingInput> pending_;
  bool quit_ = false;
  bool lost_reported_ = false;
  FrameTiming timing_;   // kept only with settings_.print_stats
};

WindowBackend::WindowBackend(const BackendSettings& settings)
    : settings_(settings), view_(settings.palette), placement_(settings) {
  view_.set_zoom_rule(windowed_zoom_rule(settings_));
  if (!video_.started()) {
    open_error_ = no_display_found();
    return;
  }
  // Without a display SDL falls back to drivers whose windows nobody sees
  // and which never deliver a key.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    open_error_ = no_display_found();
    return;
  }
  const std::string title = settings_.title.empty() ? "morvilka" : settings_.title;
  // Hidden until the first frame, when the picture's size is known.
  window_.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640,
                                 480, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window_) {
    open_error_ = SDL_GetError();
    return;
  }
  open_error_ = scale_refusal(window_.get(), settings_);
  if (!open_error_.empty()) return;
  set_icon();
  // Made before the display is watched: where SDL sends the surface through
  // an OpenGL renderer (SDL_FRAMEBUFFER_ACCELERATION=1), making it first
  // replaces the X window with one that OpenGL can draw to, which would
  // otherwise look like our window destroyed from outside.
  surface_ = SDL_GetWindowSurface(window_.get());
  pump_.wait_on(x11_connection_fd(window_.get()));
  watch_display(window_.get());
  SDL_StartTextInput();
}

WindowBackend::~WindowBackend() {
  if (settings_.print_stats && is_open()) timing_.say_figures();
  if (display_lost()) {
    // Nothing is left to destroy on the display's side; the process ends soon.
    static_cast<void>(window_.release());
    video_.abandon();
  }
}

Input WindowBackend::next_input(const Frame& frame) {
  if (!display_lost()) show(frame);
  if (os::quit_requested()) quit_ = true;
  // Inputs already given by an event come first, so that a 0 is always followed by its scan code.
  while (pending_.empty() && !quit_) {
    SeenEvent seen;
    if (pump_.wait_for_event(seen)) {
      handle(seen);
    } else {
      quit_ = true;
    }
  }
  if (display_lost() && !lost_reported_) {
    os::explain("the display was lost; the codes are saved as on closing the window");
    lost_reported_ = true;
  }
  if (pending_.empty()) return Input::key(esc_key_code);
  const PendingInput next = pending_.front();
  pending_.pop_front();
  if (next.ends_key_event && settings_.print_stats) timing_.key_taken(next.seen_count);
  return next.input;
}

void WindowBackend::show(const Frame& frame) {
  const bool fits = frame.width_px > 0 && frame.height_px > 0 &&
                    frame.pixels.size() >= static_cast<std::size_t>(frame.width_px) *
                                               static_cast<std::size_t>(frame.height_px);
  if (!fits) return;
  if (!placement_.shown()) {
    placement_.show(window_.get(), frame.width_px, frame.height_px);
    surface_ = nullptr;
  }
  const bool surface_was_there = surface_ != nullptr;
  SDL_Surface* target = surface();
  if (target == nullptr) return;
  const std::vector<SDL_Rect> painted = view_.paint(frame, target);
  if (!surface_was_there) {
    show_all();
  } else if (!painted.empty()) {
    SDL_UpdateWindowSurfaceRects(window_.get(), painted.data(), static_cast<int>(painted.size()));
  }
  if (settings_.print_stats) timing_.frame_shown();
}

// The window's surface, fetched again after a resize and then painted whole.
SDL_Surface* WindowBackend::surface() {
  if (surface_ != nullptr) return surface_;
  surface_ = SDL_GetWindowSurface(window_.get());
  if (surface_ == nullptr) {
    os::explain(std::string("cannot show the picture (") + SDL_GetError() + ")");
    return nullptr;
  }
  view_.paint_all(surface_);
  return surface_;
}

void WindowBackend::show_all() {
  if (display_lost()) return;
  if (surface() != nullptr) SDL_UpdateWindowSurface(window_.get());
}

// The icon is built in, so that it shows even where no icon theme has it.
void WindowBackend::set_icon() {
  std::string error;
  std::optional<RgbaImage> icon = decode_rgba_png(window_icon_png, error);
  if (!icon) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon->pixels.data(), icon->width_px, icon->height_px, 32,
                                                            icon->width_px * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window_.get(), surface);
  SDL_FreeSurface(surface);
}

// Events that came with the one that lost the display are still taken for
// their codes, but nothing more is asked of the window.
void WindowBackend::handle(const SeenEvent& seen) {
  const SDL_Event& event = seen.event;
  const ShownPicture shown{window_.get(), surface_, &view_};
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
      if (display_lost()) break;
      placement_.place(window_.get());
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) surface_ = nullptr;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        show_all();
      }
      break;
    case SDL_KEYDOWN: {
      const KeyResult result =
          translator_.key_down(event.key.keysym.scancode, event.key.keysym.mod, event.key.repeat != 0);
      if (result.toggle_fullscreen && !display_lost()) toggle_fullscreen();
      queue_codes(result.codes, seen.seen_count);
      break;
    }
    case SDL_TEXTINPUT:
      queue_codes(translator_.text_input(event.text.text), seen.seen_count);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (const std::optional<Input> input = press_input(shown, event.button)) queue_pointer(*input);
      break;
    case SDL_MOUSEWHEEL:
      for (const Input& input : wheel_inputs(shown, event.wheel)) queue_pointer(input);
      break;
    default:
      break;
  }
}

void WindowBackend::queue_codes(const std::vector<int>& codes, std::uint64_t seen_count) {
  for (std::size_t i = 0; i < codes.size(); ++i) {
    pending_.push_back(PendingInput{Input::key(codes[i]), seen_count, i + 1 == codes.size()});
  }
}

void WindowBackend::queue_pointer(const Input& input) { pending_.push_back(PendingInput{input, 0, false}); }

// The window's own size and place are the user's from now on, and the
// picture is painted whole at the zoom its new size allows. The title comes
// into sight or goes out of it, which the editor is told.
void WindowBackend::toggle_fullscreen() {
  placement_.stop_placing();
  full_screen_.toggle(window_.get());
  view_.set_zoom_rule(full_screen_.active(window_.get()) ? ZoomRule::full_screen : windowed_zoom_rule(settings_));
  surface_ = nullptr;
  show_all();
  pending_.push_back(PendingInput{Input::status_sight_changed(), 0, false});
}

}  // namespace

// The window module's first entry point (backend/window_module.h); the
// message box is the second (message_box.cpp).
extern "C" void morvilka_open_window_backend(const BackendSettings* settings, std::unique_ptr<Backend>* backend,
                                             std::string* error) {
  auto window = std::make_unique<WindowBackend>(*settings);
  if (!window->is_open()) {
    *error = window->open_error().empty() ? "unknown reason" : window->open_error();
    return;
  }
  *backend = std::move(window);
}
