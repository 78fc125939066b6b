// The contract between the screen and whatever shows it. The headless backend
// (backend_headless.cpp) and the window (src/window/, loaded as a module by
// backend_window_loader.cpp) fill it in; a new backend is one new file with
// one make_ function.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// The screen as the backend sees it: one colour number 0..15 per pixel, row
// by row, and the rectangle that changed since the last frame was shown.
struct Frame {
  std::span<const std::uint8_t> pixels;
  int width_px = 0;
  int height_px = 0;
  int dirty_left_px = 0;    // changed area, inclusive; empty when right < left
  int dirty_top_px = 0;
  int dirty_right_px = -1;
  int dirty_bottom_px = -1;
};

struct BackendSettings {
  int picture_w_px = 640;     // the size of the frames the backend will be given
  int picture_h_px = 480;
  int scale = 0;              // window: integer zoom, 0 for the largest that fits
  bool print_stats = false;   // window: print latency percentiles at close
  std::string title;          // window title
  std::string keys_path;      // headless: key script, "-" for standard input, empty for none
};

// The key code of Esc, which ends the editing; a backend gives it for every
// request to quit.
inline constexpr int esc_key_code = 27;

class Backend {
 public:
  Backend() = default;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;
  Backend(Backend&&) = delete;
  Backend& operator=(Backend&&) = delete;
  virtual ~Backend() = default;

  // Brings the shown picture up to date with `frame`, then blocks until the
  // next key code 0..255 is there and returns it. A key without a character
  // code yields 0 and then its scan code on the next call. Once the user or a
  // signal asked to quit, or the keys ran out, every call returns 27 (Esc).
  virtual int next_key_code(const Frame& frame) = 0;
};

// Each returns nullptr after printing one line that says why it could not start.
std::unique_ptr<Backend> make_headless_backend(const BackendSettings& settings);
std::unique_ptr<Backend> make_window_backend(const BackendSettings& settings);

// Shows `text` in a message box titled `title` on the desktop, through the
// window module, and waits until the user closes it: for a failure that a
// window session must not keep to a terminal nobody may be reading. False
// when no box could be shown.
bool show_desktop_message(const std::string& title, const std::string& text);
