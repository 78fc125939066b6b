// The window backend: shows the screen in an SDL2 window, zoomed by a whole
// number and letterboxed (picture_view.h paints it into the window's surface,
// and only the changed areas are sent to the display), and turns the window's
// keyboard events into getch codes (window_keys.h) and its mouse presses and
// wheel notches into pointer input. Start reading at WindowBackend::next_input.
//
// Waiting: SDL_WaitEvent cannot be woken by our quit signals. SDL 2.26 retries
// its poll() after EINTR and only returns for events it made itself, and with
// our own handlers installed it makes none. So on X11 the backend waits itself
// in os::wait_for_input on the X connection, which also returns when a quit
// signal writes to os::quit_wake_fd(), and then lets SDL read the events. On
// other video drivers it falls back to SDL_WaitEvent, and a quit signal takes
// effect at the next window event.
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "image/palette.h"
#include "os/signals.h"
#include "window/picture_view.h"
#include "window/window_keys.h"

namespace {

struct SdlWindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using WindowHandle = std::unique_ptr<SDL_Window, SdlWindowDeleter>;

// SDL_Init and SDL_Quit, with the hints that must be set before SDL_Init.
class SdlVideo {
 public:
  SdlVideo() {
    // Our SIGINT/SIGTERM/SIGHUP handlers (os/signals.cpp) stay; SDL would make SIGINT and SIGTERM into SDL_QUIT.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // An editor waiting for keys should let the screen saver run.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A 640x480 picture of 16 colours needs no GPU: the window's surface is
    // the display's own shared-memory image, which takes changed rectangles
    // alone, and no OpenGL library is loaded. The environment variable of the
    // same name still overrides the hint.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    started_ = SDL_Init(SDL_INIT_VIDEO) == 0;
  }
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  SdlVideo(SdlVideo&&) = delete;
  SdlVideo& operator=(SdlVideo&&) = delete;
  ~SdlVideo() { SDL_Quit(); }   // also right after a failed SDL_Init
  [[nodiscard]] bool started() const { return started_; }

 private:
  bool started_ = false;
};

// The descriptor of the X server connection, or -1 when the window is not on X11.
int x11_connection_fd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info{};
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    return ConnectionNumber(info.info.x11.display);
  }
#else
  static_cast<void>(window);
#endif
  return -1;
}

double ms_between(std::uint64_t start_count, std::uint64_t end_count) {
  const auto counts_per_s = static_cast<double>(SDL_GetPerformanceFrequency());
  return static_cast<double>(end_count - start_count) * 1000.0 / counts_per_s;
}

// Nearest-rank percentile of sorted values; 0 when there are none.
double percentile(const std::vector<double>& sorted_ms, double fraction) {
  if (sorted_ms.empty()) return 0.0;
  const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted_ms.size())));
  return sorted_ms[std::clamp<std::size_t>(rank, 1, sorted_ms.size()) - 1];
}

// An SDL event with the moment this process first saw it (SDL_GetPerformanceCounter).
struct SeenEvent {
  SDL_Event event{};
  std::uint64_t seen_count = 0;
};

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

 private:
  void show(const Frame& frame);
  void size_and_show_window(int width_px, int height_px);
  SDL_Surface* surface();
  void show_all();
  bool wait_for_event(SeenEvent& seen);
  void take_sdl_events();
  void handle(const SeenEvent& seen);
  void queue_codes(const std::vector<int>& codes, std::uint64_t seen_count);
  void queue_press(const SDL_MouseButtonEvent& press);
  void queue_wheel(const SDL_MouseWheelEvent& wheel);
  [[nodiscard]] std::optional<std::array<int, 2>> screen_pixel_at(int window_x, int window_y) const;
  void toggle_fullscreen();
  void print_stats() const;

  BackendSettings settings_;
  PictureView view_;
  std::string open_error_;
  // Declared in the order they are made, so they are destroyed in reverse.
  SdlVideo video_;
  WindowHandle window_;
  // The window's surface, owned by SDL; null after a resize, until fetched again.
  SDL_Surface* surface_ = nullptr;
  bool window_shown_ = false;
  int x_connection_fd_ = -1;
  KeyTranslator translator_;
  std::deque<SeenEvent> events_;
  std::deque<PendingInput> pending_;
  bool quit_ = false;
  // Statistics, kept only with settings_.print_stats.
  std::optional<double> first_frame_s_;   // seconds since the epoch
  std::optional<std::uint64_t> key_awaiting_frame_count_;
  std::vector<double> key_to_frame_ms_;
};

WindowBackend::WindowBackend(const BackendSettings& settings) : settings_(settings), view_(settings.palette) {
  if (!video_.started()) {
    open_error_ = SDL_GetError();
    return;
  }
  // Without a display SDL falls back to drivers whose windows nobody sees
  // and which never deliver a key.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    open_error_ = "No available video device";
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
  x_connection_fd_ = x11_connection_fd(window_.get());
  SDL_StartTextInput();
}

WindowBackend::~WindowBackend() {
  if (settings_.print_stats && is_open()) print_stats();
}

Input WindowBackend::next_input(const Frame& frame) {
  show(frame);
  if (os::quit_requested()) quit_ = true;
  // Inputs already given by an event come first, so that a 0 is always followed by its scan code.
  while (pending_.empty() && !quit_) {
    SeenEvent seen;
    if (wait_for_event(seen)) {
      handle(seen);
    } else {
      quit_ = true;
    }
  }
  if (pending_.empty()) return Input::key(esc_key_code);
  const PendingInput next = pending_.front();
  pending_.pop_front();
  if (next.ends_key_event && settings_.print_stats) key_awaiting_frame_count_ = next.seen_count;
  return next.input;
}

void WindowBackend::show(const Frame& frame) {
  const bool fits = frame.width_px > 0 && frame.height_px > 0 &&
                    frame.pixels.size() >= static_cast<std::size_t>(frame.width_px) *
                                               static_cast<std::size_t>(frame.height_px);
  if (!fits) return;
  if (!window_shown_) size_and_show_window(frame.width_px, frame.height_px);
  const bool surface_was_there = surface_ != nullptr;
  SDL_Surface* target = surface();
  if (target == nullptr) return;
  const std::vector<SDL_Rect> painted = view_.paint(frame, target);
  if (!surface_was_there) {
    show_all();
  } else if (!painted.empty()) {
    SDL_UpdateWindowSurfaceRects(window_.get(), painted.data(), static_cast<int>(painted.size()));
  }
  if (!settings_.print_stats) return;
  const std::uint64_t now_count = SDL_GetPerformanceCounter();
  if (!first_frame_s_) {
    first_frame_s_ = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  }
  if (key_awaiting_frame_count_) {
    key_to_frame_ms_.push_back(ms_between(*key_awaiting_frame_count_, now_count));
    key_awaiting_frame_count_.reset();
  }
}

void WindowBackend::size_and_show_window(int width_px, int height_px) {
  int zoom = settings_.scale;
  const int display = std::max(SDL_GetWindowDisplayIndex(window_.get()), 0);
  if (zoom <= 0) {
    SDL_Rect usable{};
    zoom = 1;
    if (SDL_GetDisplayUsableBounds(display, &usable) == 0) {
      zoom = std::max(1, std::min(usable.w / width_px, usable.h / height_px));
    }
  }
  SDL_SetWindowSize(window_.get(), width_px * zoom, height_px * zoom);
  const auto centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_MASK | static_cast<unsigned>(display));
  SDL_SetWindowPosition(window_.get(), centred, centred);
  SDL_ShowWindow(window_.get());
  window_shown_ = true;
  surface_ = nullptr;
}

// The window's surface, fetched again after a resize and then painted whole.
SDL_Surface* WindowBackend::surface() {
  if (surface_ != nullptr) return surface_;
  surface_ = SDL_GetWindowSurface(window_.get());
  if (surface_ == nullptr) {
    std::fprintf(stderr, "morvilka: cannot show the picture (%s)\n", SDL_GetError());
    return nullptr;
  }
  view_.paint_all(surface_);
  return surface_;
}

void WindowBackend::show_all() {
  if (surface() != nullptr) SDL_UpdateWindowSurface(window_.get());
}

// Blocks until the next event; false when a quit signal came first.
bool WindowBackend::wait_for_event(SeenEvent& seen) {
  while (events_.empty()) {
    if (os::quit_requested()) return false;
    take_sdl_events();
    if (!events_.empty()) break;
    if (x_connection_fd_ >= 0) {
      // SDL has just read everything the X connection held, so it is
      // readable again exactly when something new arrives.
      os::wait_for_input(x_connection_fd_);
    } else {
      SeenEvent waited;
      if (SDL_WaitEvent(&waited.event) == 0) return false;   // SDL cannot wait: end as Esc does
      waited.seen_count = SDL_GetPerformanceCounter();
      events_.push_back(waited);
    }
  }
  seen = events_.front();
  events_.pop_front();
  return true;
}

// Moves every event SDL has into our queue, stamped with this moment, so that
// a key that waits behind others is timed from when it arrived.
void WindowBackend::take_sdl_events() {
  SDL_PumpEvents();
  const std::uint64_t now_count = SDL_GetPerformanceCounter();
  SeenEvent seen;
  seen.seen_count = now_count;
  while (SDL_PeepEvents(&seen.event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) events_.push_back(seen);
}

void WindowBackend::handle(const SeenEvent& seen) {
  const SDL_Event& event = seen.event;
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) surface_ = nullptr;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        show_all();
      }
      break;
    case SDL_KEYDOWN: {
      const KeyResult result =
          translator_.key_down(event.key.keysym.scancode, event.key.keysym.mod, event.key.repeat != 0);
      if (result.toggle_fullscreen) toggle_fullscreen();
      queue_codes(result.codes, seen.seen_count);
      break;
    }
    case SDL_TEXTINPUT:
      queue_codes(translator_.text_input(event.text.text), seen.seen_count);
      break;
    case SDL_MOUSEBUTTONDOWN:
      queue_press(event.button);
      break;
    case SDL_MOUSEWHEEL:
      queue_wheel(event.wheel);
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

// Touch screens also send mouse presses; the touch events themselves are not taken.
void WindowBackend::queue_press(const SDL_MouseButtonEvent& press) {
  const std::optional<std::array<int, 2>> pixel = screen_pixel_at(press.x, press.y);
  if (!pixel) return;
  const PointerKind kind = press.button == SDL_BUTTON_LEFT ? PointerKind::left_button : PointerKind::other_button;
  pending_.push_back(PendingInput{Input::pointer_at(kind, (*pixel)[0], (*pixel)[1]), 0, false});
}

// One input per notch; SDL counts notches away from the user as positive.
void WindowBackend::queue_wheel(const SDL_MouseWheelEvent& wheel) {
  int notches_away = wheel.y;
  if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches_away = -notches_away;
  const PointerKind kind = notches_away > 0 ? PointerKind::wheel_up : PointerKind::wheel_down;
  int mouse_x = 0;
  int mouse_y = 0;
  SDL_GetMouseState(&mouse_x, &mouse_y);
  const std::array<int, 2> pixel = screen_pixel_at(mouse_x, mouse_y).value_or(std::array<int, 2>{0, 0});
  for (int notch = 0; notch < std::abs(notches_away); ++notch) {
    pending_.push_back(PendingInput{Input::pointer_at(kind, pixel[0], pixel[1]), 0, false});
  }
}

// The screen pixel shown at a point of the window (in SDL's window
// coordinates, which are points, not pixels, on HiDPI screens); nullopt
// outside the picture.
std::optional<std::array<int, 2>> WindowBackend::screen_pixel_at(int window_x, int window_y) const {
  if (surface_ == nullptr) return std::nullopt;
  int window_w = 0;
  int window_h = 0;
  SDL_GetWindowSize(window_.get(), &window_w, &window_h);
  if (window_w <= 0 || window_h <= 0) return std::nullopt;
  const auto surface_x = static_cast<int>(static_cast<std::int64_t>(window_x) * surface_->w / window_w);
  const auto surface_y = static_cast<int>(static_cast<std::int64_t>(window_y) * surface_->h / window_h);
  return view_.screen_pixel_at(surface_x, surface_y, surface_->w, surface_->h);
}

void WindowBackend::toggle_fullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_.get(), fullscreen ? 0U : static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
}

void WindowBackend::print_stats() const {
  std::vector<double> sorted_ms = key_to_frame_ms_;
  std::sort(sorted_ms.begin(), sorted_ms.end());
  std::printf("morvilka stats: first frame at %.6f s; key to frame p50 %.2f ms, p99 %.2f ms, max %.2f ms over %zu keys\n",
              first_frame_s_.value_or(0.0), percentile(sorted_ms, 0.50), percentile(sorted_ms, 0.99),
              sorted_ms.empty() ? 0.0 : sorted_ms.back(), sorted_ms.size());
  std::fflush(stdout);
}

}  // namespace

// The window module's one entry point, found by name (backend_window_loader.cpp).
extern "C" void morvilka_open_window_backend(const BackendSettings* settings, std::unique_ptr<Backend>* backend,
                                             std::string* error) {
  auto window = std::make_unique<WindowBackend>(*settings);
  if (!window->is_open()) {
    *error = window->open_error().empty() ? "unknown reason" : window->open_error();
    return;
  }
  *backend = std::move(window);
}
