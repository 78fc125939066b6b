// The window backend: shows the screen in an SDL2 window, zoomed by a whole
// number and letterboxed, and turns the window's keyboard events into getch
// codes (window_keys.h). Start reading at WindowBackend::next_key_code. The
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
struct SdlRendererDeleter {
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct SdlTextureDeleter {
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using WindowHandle = std::unique_ptr<SDL_Window, SdlWindowDeleter>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlRendererDeleter>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlTextureDeleter>;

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
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // An editor waiting for keys should let the screen saver run.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A 640x480 picture of 16 colours needs no GPU: SDL's own software
    // renderer shows it as fast as OpenGL does, and without a GPU it spares
    // loading Mesa's software OpenGL. Both hints are needed;
    // the environment variables of the same names still override them.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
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

struct PendingCode {
  int code = 0;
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

  [[nodiscard]] bool is_open() const { return renderer_ != nullptr; }
  [[nodiscard]] const std::string& open_error() const { return open_error_; }

  int next_key_code(const Frame& frame) override;

 private:
  void show(const Frame& frame);
  bool make_texture(int width_px, int height_px);
  [[nodiscard]] std::string scale_refusal() const;
  void set_icon();
  void size_and_show_window(int width_px, int height_px);
  void place_window();
  void upload(const Frame& frame, bool whole_frame);
  void present();
  [[nodiscard]] SDL_Rect picture_rect() const;
  bool wait_for_event(SeenEvent& seen);
  void take_sdl_events();
  void handle(const SeenEvent& seen);
  void queue_codes(const std::vector<int>& codes, std::uint64_t seen_count);
  void toggle_fullscreen();
  void print_stats() const;

  BackendSettings settings_;
  std::uint64_t created_count_ = SDL_GetPerformanceCounter();
  std::array<std::uint32_t, 16> argb_palette_ = {};
  std::string open_error_;
  // Declared in the order they are made, so they are destroyed in reverse.
  SdlVideo video_;
  WindowHandle window_;
  RendererHandle renderer_;
  TextureHandle texture_;
  int texture_w_px_ = 0;
  int texture_h_px_ = 0;
  bool window_shown_ = false;
  // Placed knowing the window manager's frame, or too late to move it.
  bool placed_in_frame_ = false;
  std::uint64_t shown_ms_ = 0;
  int x_connection_fd_ = -1;
  std::vector<std::uint32_t> row_argb_;
  KeyTranslator translator_;
  std::deque<SeenEvent> events_;
  std::deque<PendingCode> pending_codes_;
  bool quit_ = false;
  bool lost_reported_ = false;
  // Statistics, kept only with settings_.print_stats.
  std::optional<double> first_frame_ms_;
  std::optional<std::uint64_t> key_awaiting_frame_count_;
  std::vector<double> key_to_frame_ms_;
};

WindowBackend::WindowBackend(const BackendSettings& settings) : settings_(settings) {
  for (std::size_t i = 0; i < argb_palette_.size(); ++i) {
    const Rgb& colour = vga_palette.at(i);
    argb_palette_.at(i) = 0xFF000000U | (static_cast<std::uint32_t>(colour.r) << 16U) |
                          (static_cast<std::uint32_t>(colour.g) << 8U) | colour.b;
  }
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
  if (window_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
  if (!renderer_) {
    open_error_ = SDL_GetError();
    return;
  }
  open_error_ = scale_refusal();
  if (!open_error_.empty()) {
    renderer_.reset();
    return;
  }
  set_icon();
  x_connection_fd_ = x11_connection_fd(window_.get());
  watch_display(window_.get());
  SDL_StartTextInput();
}

WindowBackend::~WindowBackend() {
  if (settings_.print_stats && is_open()) print_stats();
  if (display_lost) {
    // Nothing is left to destroy on the display's side; the process ends soon.
    static_cast<void>(texture_.release());
    static_cast<void>(renderer_.release());
    static_cast<void>(window_.release());
    video_.abandon();
  }
}

int WindowBackend::next_key_code(const Frame& frame) {
  if (!display_lost) show(frame);
  if (os::quit_requested()) quit_ = true;
  // Codes already given by an event come first, so that a 0 is always followed by its scan code.
  while (pending_codes_.empty() && !quit_) {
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
  if (pending_codes_.empty()) return esc_key_code;
  const PendingCode next = pending_codes_.front();
  pending_codes_.pop_front();
  if (next.ends_key_event && settings_.print_stats) key_awaiting_frame_count_ = next.seen_count;
  return next.code;
}

void WindowBackend::show(const Frame& frame) {
  const bool fits = frame.width_px > 0 && frame.height_px > 0 &&
                    frame.pixels.size() >= static_cast<std::size_t>(frame.width_px) *
                                               static_cast<std::size_t>(frame.height_px);
  if (fits) {
    bool whole_frame = false;
    if (!texture_ || texture_w_px_ != frame.width_px || texture_h_px_ != frame.height_px) {
      whole_frame = make_texture(frame.width_px, frame.height_px);
    }
    if (!window_shown_) size_and_show_window(frame.width_px, frame.height_px);
    if (texture_) upload(frame, whole_frame);
  }
  present();
  if (!settings_.print_stats) return;
  const std::uint64_t now_count = SDL_GetPerformanceCounter();
  if (!first_frame_ms_) first_frame_ms_ = ms_between(created_count_, now_count);
  if (key_awaiting_frame_count_) {
    key_to_frame_ms_.push_back(ms_between(*key_awaiting_frame_count_, now_count));
    key_awaiting_frame_count_.reset();
  }
}

// A new texture holds nothing yet, so the caller fills it with the whole frame.
bool WindowBackend::make_texture(int width_px, int height_px) {
  texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   width_px, height_px));
  if (!texture_) {
    std::fprintf(stderr, "morvilka: cannot show the picture (%s)\n", SDL_GetError());
    return false;
  }
  SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
  texture_w_px_ = width_px;
  texture_h_px_ = height_px;
  row_argb_.assign(static_cast<std::size_t>(width_px), 0);
  return true;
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
  const std::optional<RgbaImage> icon = decode_rgba_png(window_icon_png, error);
  if (!icon) return;
  std::vector<std::uint8_t> pixels = icon->pixels;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), icon->width_px, icon->height_px, 32,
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
    const int zoom = std::min(room_w_px / width_px, room_h_px / height_px);
    if (zoom >= 1) {
      window_w_px = width_px * zoom;
      window_h_px = height_px * zoom;
    } else if (room_w_px * height_px <= room_h_px * width_px) {
      window_w_px = room_w_px;
      window_h_px = std::max(room_w_px * height_px / width_px, 1);
    } else {
      window_w_px = std::max(room_h_px * width_px / height_px, 1);
      window_h_px = room_h_px;
    }
    SDL_SetWindowSize(window_.get(), window_w_px, window_h_px);
  }
  SDL_SetWindowPosition(window_.get(), usable.x + left_px + std::max((room_w_px - window_w_px) / 2, 0),
                        usable.y + top_px + std::max((room_h_px - window_h_px) / 2, 0));
}

// Converts the frame's changed rectangle (or all of it) into the texture.
void WindowBackend::upload(const Frame& frame, bool whole_frame) {
  const int left = whole_frame ? 0 : std::max(frame.dirty_left_px, 0);
  const int top = whole_frame ? 0 : std::max(frame.dirty_top_px, 0);
  const int right = whole_frame ? frame.width_px - 1 : std::min(frame.dirty_right_px, frame.width_px - 1);
  const int bottom = whole_frame ? frame.height_px - 1 : std::min(frame.dirty_bottom_px, frame.height_px - 1);
  if (right < left || bottom < top) return;
  const SDL_Rect rect{left, top, right - left + 1, bottom - top + 1};
  void* locked = nullptr;
  int pitch_bytes = 0;
  if (SDL_LockTexture(texture_.get(), &rect, &locked, &pitch_bytes) != 0) return;
  const auto row_bytes = static_cast<std::size_t>(rect.w) * sizeof(std::uint32_t);
  const auto pitch = static_cast<std::size_t>(pitch_bytes);
  const std::span<std::uint8_t> target(static_cast<std::uint8_t*>(locked),
                                       pitch * static_cast<std::size_t>(rect.h - 1) + row_bytes);
  for (int y = 0; y < rect.h; ++y) {
    const auto source = frame.pixels.subspan(
        static_cast<std::size_t>(top + y) * static_cast<std::size_t>(frame.width_px) + static_cast<std::size_t>(left),
        static_cast<std::size_t>(rect.w));
    std::transform(source.begin(), source.end(), row_argb_.begin(),
                   [this](std::uint8_t colour) { return argb_palette_.at(colour & 15U); });
    std::memcpy(target.subspan(static_cast<std::size_t>(y) * pitch, row_bytes).data(), row_argb_.data(), row_bytes);
  }
  SDL_UnlockTexture(texture_.get());
}

void WindowBackend::present() {
  if (display_lost) return;
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  if (texture_) {
    const SDL_Rect target = picture_rect();
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &target);
  }
  SDL_RenderPresent(renderer_.get());
}

// The largest whole-number zoom of the picture that fits the renderer's real
// output (pixels, not points, on HiDPI screens), centred. A window smaller
// than the picture gets it shrunk, keeping its aspect.
SDL_Rect WindowBackend::picture_rect() const {
  int out_w_px = 0;
  int out_h_px = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &out_w_px, &out_h_px);
  const int zoom = std::min(out_w_px / texture_w_px_, out_h_px / texture_h_px_);
  int w_px = texture_w_px_ * zoom;
  int h_px = texture_h_px_ * zoom;
  if (zoom < 1) {
    const bool width_limits = out_w_px * texture_h_px_ <= out_h_px * texture_w_px_;
    w_px = width_limits ? out_w_px : out_h_px * texture_w_px_ / texture_h_px_;
    h_px = width_limits ? out_w_px * texture_h_px_ / texture_w_px_ : out_h_px;
  }
  return SDL_Rect{(out_w_px - w_px) / 2, (out_h_px - h_px) / 2, w_px, h_px};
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
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        present();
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
    case SDL_RENDER_DEVICE_RESET:
      // The texture is gone with the device; the next frame makes and fills a new one.
      texture_.reset();
      present();
      break;
    default:
      break;
  }
}

void WindowBackend::queue_codes(const std::vector<int>& codes, std::uint64_t seen_count) {
  for (std::size_t i = 0; i < codes.size(); ++i) {
    pending_codes_.push_back(PendingCode{codes[i], seen_count, i + 1 == codes.size()});
  }
}

void WindowBackend::toggle_fullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_.get(), fullscreen ? 0U : static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
}

void WindowBackend::print_stats() const {
  std::vector<double> sorted_ms = key_to_frame_ms_;
  std::sort(sorted_ms.begin(), sorted_ms.end());
  std::printf("morvilka stats: first frame %.2f ms; key to frame p50 %.2f ms, p99 %.2f ms, max %.2f ms over %zu keys\n",
              first_frame_ms_.value_or(0.0), percentile(sorted_ms, 0.50), percentile(sorted_ms, 0.99),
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
