// The window backend: shows the screen in an SDL2 window, zoomed by a whole
// number and letterboxed (picture_view.h paints it into the window's surface,
// and only the changed areas are sent to the display), and turns the window's
// keyboard events into getch codes (window_keys.h) and its mouse presses and
// wheel notches into pointer input. Start reading at WindowBackend::next_input. The
// module also shows the message box of a failure after the window has closed
// (morvilka_show_message_box at the end).
//
// Waiting: SDL_WaitEvent cannot be woken by our quit signals. SDL 2.26 retries
// its poll() after EINTR and only returns for events it made itself, and with
// our own handlers installed it makes none. So on X11 the backend waits itself
// in os::wait_for_input on the X connection, which also returns when a quit
// signal writes to os::quit_wake_fd(), and then lets SDL read the events. On
// other video drivers it falls back to SDL_WaitEvent, and a quit signal takes
// effect at the next window event.
//
// Losing the display (the X server gone, the connection killed, the window
// destroyed by another client) ends the editing like a close request, so the
// codes are saved: Xlib's fatal-error exit is replaced by a flag (DisplayWatch),
// and from then on the backend makes no more calls on the window.
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backend/backend.h"
#include "image/palette.h"
#include "image/png_image.h"
#include "os/signals.h"
#include "window/picture_view.h"
#include "window/window_keys.h"
#include "window_icon.h"   // docs/icons/morvilka-64.png, made at build time

namespace {

// What Xlib's handlers record; a handler can reach nothing else.
bool display_lost = false;
unsigned long watched_window = 0;   // the X window id, for the error handler

#if defined(SDL_VIDEO_DRIVER_X11) && defined(MORVILKA_WINDOW_X11)
XErrorHandler sdl_error_handler = nullptr;

// The connection broke: Xlib calls this, then the exit handler below, which
// returns instead of ending the program; every later Xlib call does nothing.
int on_x_io_error(Display* /*display*/) {
  display_lost = true;
  return 0;
}
void on_x_io_exit(Display* /*display*/, void* /*data*/) { display_lost = true; }

// Requests on a window that another client destroyed fail; any other error
// goes to the handler that was there before.
int on_x_error(Display* display, XErrorEvent* error) {
  if (error->resourceid == watched_window && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    display_lost = true;
    return 0;
  }
  return sdl_error_handler != nullptr ? sdl_error_handler(display, error) : 0;
}
#endif

// Installs the handlers above for the window's X connection, if it has one.
void watch_display(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(MORVILKA_WINDOW_X11)
  SDL_SysWMinfo info{};
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  watched_window = info.info.x11.window;
  XSetIOErrorHandler(on_x_io_error);
  XSetIOErrorExitHandler(info.info.x11.display, on_x_io_exit, nullptr);
  sdl_error_handler = XSetErrorHandler(on_x_error);
  // The window's DestroyNotify comes to us as an SDL_SYSWMEVENT.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
  static_cast<void>(window);
#endif
}

// Whether `event` says that our window was destroyed from outside.
bool destroys_the_window(const SDL_Event& event) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(MORVILKA_WINDOW_X11)
  if (event.type == SDL_SYSWMEVENT && event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
    const XEvent& x_event = event.syswm.msg->msg.x11.event;
    return x_event.type == DestroyNotify && x_event.xdestroywindow.window == watched_window;
  }
#else
  static_cast<void>(event);
#endif
  return false;
}

struct SdlWindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using WindowHandle = std::unique_ptr<SDL_Window, SdlWindowDeleter>;

// The value of the environment variable `name`, or nullptr when it is unset or empty.
const char* environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

std::string described(const char* name) {
  const char* value = environment(name);
  return value == nullptr ? std::string(name) + " is unset" : std::string(name) + "=" + value;
}

// What to say when no display answers, naming where we looked.
std::string no_display_found() {
  return "no display found (" + described("DISPLAY") + ", " + described("WAYLAND_DISPLAY") +
         "); run it on a desktop, or with --display=headless, which needs no display";
}

// Whether the environment names a display, or names the video driver itself.
bool display_named() {
  return environment("DISPLAY") != nullptr || environment("WAYLAND_DISPLAY") != nullptr ||
         environment("SDL_VIDEODRIVER") != nullptr;
}

// The screen number of an X display name: 1 for ":0.1", 0 when it names none.
int x_screen_number(std::string_view display) {
  const std::size_t colon = display.rfind(':');
  const std::size_t dot = display.find('.', colon == std::string_view::npos ? 0 : colon);
  if (colon == std::string_view::npos || dot == std::string_view::npos) return 0;
  int screen_number = 0;
  const std::string_view digits = display.substr(dot + 1);
  std::from_chars(digits.data(), digits.data() + digits.size(), screen_number);
  return screen_number;
}

// Without WAYLAND_DISPLAY only X11 is tried: SDL's Wayland driver would
// otherwise look for a compositor anyway, and libwayland prints its own
// complaint about XDG_RUNTIME_DIR when it finds none. SDL's XRandR support
// lists the outputs of X screen 0 first and opens every window on the first
// display, whichever screen DISPLAY names; without it SDL sees the named
// screen alone, so the window opens there.
void choose_video_driver() {
  if (environment("WAYLAND_DISPLAY") == nullptr && environment("SDL_VIDEODRIVER") == nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  const char* x_display = environment("DISPLAY");
  if (x_display != nullptr && x_screen_number(x_display) > 0) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_XRANDR, "0", SDL_HINT_DEFAULT);
  }
}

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
    if (!display_named()) return;
    choose_video_driver();
    started_ = SDL_Init(SDL_INIT_VIDEO) == 0;
  }
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  SdlVideo(SdlVideo&&) = delete;
  SdlVideo& operator=(SdlVideo&&) = delete;
  ~SdlVideo() {
    if (!abandoned_) SDL_Quit();   // also right after a failed SDL_Init
  }
  [[nodiscard]] bool started() const { return started_; }
  // After the display was lost, SDL_Quit would talk to a display that is gone.
  void abandon() { abandoned_ = true; }

 private:
  bool started_ = false;
  bool abandoned_ = false;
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
  void show_status(const std::string& text) override {
    if (!display_lost) SDL_SetWindowTitle(window_.get(), text.c_str());
  }

 private:
  void show(const Frame& frame);
  [[nodiscard]] std::string scale_refusal() const;
  void set_icon();
  void size_and_show_window(int width_px, int height_px);
  void place_window();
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
  // Placed knowing the window manager's frame, or too late to move it.
  bool placed_in_frame_ = false;
  std::uint64_t shown_ms_ = 0;
  int x_connection_fd_ = -1;
  KeyTranslator translator_;
  std::deque<SeenEvent> events_;
  std::deque<PendingInput> pending_;
  bool quit_ = false;
  bool lost_reported_ = false;
  // Statistics, kept only with settings_.print_stats.
  std::optional<double> first_frame_s_;   // seconds since the epoch
  std::optional<std::uint64_t> key_awaiting_frame_count_;
  std::vector<double> key_to_frame_ms_;
};

WindowBackend::WindowBackend(const BackendSettings& settings) : settings_(settings), view_(settings.palette) {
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
  open_error_ = scale_refusal();
  if (!open_error_.empty()) return;
  set_icon();
  // Made before the display is watched: where SDL sends the surface through
  // an OpenGL renderer (SDL_FRAMEBUFFER_ACCELERATION=1), making it first
  // replaces the X window with one that OpenGL can draw to, which would
  // otherwise look like our window destroyed from outside.
  surface_ = SDL_GetWindowSurface(window_.get());
  x_connection_fd_ = x11_connection_fd(window_.get());
  watch_display(window_.get());
  SDL_StartTextInput();
}

WindowBackend::~WindowBackend() {
  if (settings_.print_stats && is_open()) print_stats();
  if (display_lost) {
    // Nothing is left to destroy on the display's side; the process ends soon.
    static_cast<void>(window_.release());
    video_.abandon();
  }
}

Input WindowBackend::next_input(const Frame& frame) {
  if (!display_lost) show(frame);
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
  if (display_lost && !lost_reported_) {
    std::fputs("morvilka: the display was lost; the codes are saved as on closing the window\n", stderr);
    lost_reported_ = true;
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
  if (display_lost) return;
  if (surface() != nullptr) SDL_UpdateWindowSurface(window_.get());
}

// The free room of the window's screen: the desktop less the panels.
SDL_Rect usable_bounds(SDL_Window* window, int width_px, int height_px) {
  SDL_Rect usable{0, 0, width_px, height_px};
  if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &usable) != 0) {
    usable = SDL_Rect{0, 0, width_px, height_px};
  }
  return usable;
}

// Empty when the zoom asked for fits the screen; else what to say. The window
// manager's frame is not known before the window is shown, so only the
// screen's free room counts here.
std::string WindowBackend::scale_refusal() const {
  if (settings_.scale <= 0) return {};
  const int width_px = settings_.picture_w_px;
  const int height_px = settings_.picture_h_px;
  const SDL_Rect usable = usable_bounds(window_.get(), width_px, height_px);
  const int largest = std::min(usable.w / width_px, usable.h / height_px);
  if (settings_.scale <= largest) return {};
  const std::string scale = std::to_string(settings_.scale);
  std::string refusal = "--scale=" + scale + " needs " + std::to_string(width_px * settings_.scale) + "x" +
                        std::to_string(height_px * settings_.scale) + " pixels, and the screen has " +
                        std::to_string(usable.w) + "x" + std::to_string(usable.h) + " free; ";
  if (largest >= 1) {
    return refusal + "the largest that fits is --scale=" + std::to_string(largest) +
           ", which leaving --scale out also picks";
  }
  return refusal + "no zoom fits, and leaving --scale out gives a smaller window that does";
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

void WindowBackend::size_and_show_window(int width_px, int height_px) {
  const int zoom = std::max(settings_.scale, 1);
  SDL_SetWindowSize(window_.get(), width_px * zoom, height_px * zoom);
  SDL_ShowWindow(window_.get());
  window_shown_ = true;
  surface_ = nullptr;
  shown_ms_ = SDL_GetTicks64();
  place_window();
}

// The window takes the zoom asked for, or else the largest whole zoom whose
// window and frame fit the screen's free room; where even the picture's own
// size does not fit, the window is as large as fits, and the picture is
// shrunk into it. It is centred in the free room. The window manager's frame
// is known only some time after the window is shown (all 0 without a window
// manager), so this runs again at the first window event that knows it, in
// the first second: later, the user may have moved the window.
void WindowBackend::place_window() {
  constexpr std::uint64_t frame_wait_ms = 1000;
  if (!window_shown_ || placed_in_frame_) return;
  if (SDL_GetTicks64() - shown_ms_ > frame_wait_ms) {
    placed_in_frame_ = true;
    return;
  }
  const int width_px = settings_.picture_w_px;
  const int height_px = settings_.picture_h_px;
  int top_px = 0;
  int left_px = 0;
  int bottom_px = 0;
  int right_px = 0;
  if (SDL_GetWindowBordersSize(window_.get(), &top_px, &left_px, &bottom_px, &right_px) != 0) {
    top_px = left_px = bottom_px = right_px = 0;
  }
  placed_in_frame_ = top_px > 0 || left_px > 0 || bottom_px > 0 || right_px > 0;
  const SDL_Rect usable = usable_bounds(window_.get(), width_px, height_px);
  const int room_w_px = std::max(usable.w - left_px - right_px, 1);
  const int room_h_px = std::max(usable.h - top_px - bottom_px, 1);
  int window_w_px = width_px * std::max(settings_.scale, 1);
  int window_h_px = height_px * std::max(settings_.scale, 1);
  if (settings_.scale <= 0) {
    const SDL_Point fitted = fitted_size(room_w_px, room_h_px, width_px, height_px);
    window_w_px = std::max(fitted.x, 1);
    window_h_px = std::max(fitted.y, 1);
    SDL_SetWindowSize(window_.get(), window_w_px, window_h_px);
  }
  SDL_SetWindowPosition(window_.get(), usable.x + left_px + std::max((room_w_px - window_w_px) / 2, 0),
                        usable.y + top_px + std::max((room_h_px - window_h_px) / 2, 0));
}

// Blocks until the next event; false when a quit signal came first or the display was lost.
bool WindowBackend::wait_for_event(SeenEvent& seen) {
  while (events_.empty()) {
    if (os::quit_requested() || display_lost) return false;
    take_sdl_events();
    if (display_lost) return false;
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
  while (SDL_PeepEvents(&seen.event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    // A window-system message lasts only until the next SDL_PeepEvents: looked at now, not queued.
    if (seen.event.type == SDL_SYSWMEVENT) {
      if (destroys_the_window(seen.event)) display_lost = true;
      continue;
    }
    events_.push_back(seen);
  }
}

void WindowBackend::handle(const SeenEvent& seen) {
  const SDL_Event& event = seen.event;
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
      place_window();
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

// Shows `text` in an error message box with one OK button and waits until it
// is closed; false, with SDL's reason in `error`, when none could be shown.
extern "C" bool morvilka_show_message_box(const std::string* title, const std::string* text, std::string* error) {
  if (!display_named()) {
    *error = no_display_found();
    return false;
  }
  choose_video_driver();
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title->c_str(), text->c_str(), nullptr) != 0) {
    *error = SDL_GetError();
    return false;
  }
  return true;
}
