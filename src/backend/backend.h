// The contract between the screen and whatever shows it. The headless backend
// (backend_headless.cpp) and the window (src/window/, loaded as a module by
// backend_window_loader.cpp) fill it in; a new backend is one new file with
// one make_ function. A backend turns its own events into the inputs below
// (PC key codes, pointer input as chart pixels), so nothing above it knows
// what device they came from.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "image/palette.h"

// A rectangle of screen pixels, edges inclusive; empty when right < left.
struct PixelRect {
  int left_px = 0;
  int top_px = 0;
  int right_px = -1;
  int bottom_px = -1;
  [[nodiscard]] bool empty() const { return right_px < left_px || bottom_px < top_px; }
  // Whether the two overlap or share an edge or a corner.
  [[nodiscard]] bool touches(const PixelRect& other) const {
    return left_px <= other.right_px + 1 && other.left_px <= right_px + 1 && top_px <= other.bottom_px + 1 &&
           other.top_px <= bottom_px + 1;
  }
  // The smallest rectangle that holds both.
  [[nodiscard]] PixelRect united_with(const PixelRect& other) const {
    return PixelRect{std::min(left_px, other.left_px), std::min(top_px, other.top_px),
                     std::max(right_px, other.right_px), std::max(bottom_px, other.bottom_px)};
  }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The screen as the backend sees it: one colour number 0..15 per pixel, row
// by row, and the rectangles that changed since the last frame was shown.
// The rectangles lie on the screen and none is empty; they may overlap.
// Everything outside them is as the last frame showed it.
struct Frame {
  std::span<const std::uint8_t> pixels;
  int width_px = 0;
  int height_px = 0;
  std::span<const PixelRect> changed;
};

struct BackendSettings {
  int picture_w_px = 640;     // the size of the frames the backend will be given
  int picture_h_px = 480;
  int scale = 0;              // window: integer zoom, 0 for the largest that fits
  bool scale_to_fit = false;  // window: any zoom, the largest with the picture's shape that fits (scale 0)
  bool print_stats = false;   // window: print latency percentiles at close
  std::string title;          // window title
  std::string keys_path;      // headless: key script, "-" for standard input, empty for none
  Palette palette = vga_palette;   // the colour shown for each colour number
};

// The key code of Esc, which ends the editing; a backend gives it for every
// request to quit.
inline constexpr int esc_key_code = 27;

// What the pointer did. Motion is no input; a backend gives one wheel input
// per notch, and a press of any button other than the left one as
// other_button.
enum class PointerKind : std::uint8_t { left_button, other_button, wheel_up, wheel_down };

// One input: a key code 0..255 (see next_input), a pointer event at a
// pixel of the screen (0 <= x_px < width, 0 <= y_px < height of the frame;
// a backend drops presses outside the picture), or the word that the place of
// the status came into sight or went out of it (status_hidden), so that the
// editor can show there what the status would say.
struct Input {
  enum class Kind : std::uint8_t { key, pointer, status_sight };
  Kind kind = Kind::key;
  int key_code = esc_key_code;                  // kind == key
  PointerKind pointer = PointerKind::left_button;   // kind == pointer
  int x_px = 0;                                 // kind == pointer: the screen pixel
  int y_px = 0;

  static Input key(int code) { return Input{Kind::key, code, PointerKind::left_button, 0, 0}; }
  static Input pointer_at(PointerKind what, int x_px, int y_px) { return Input{Kind::pointer, 0, what, x_px, y_px}; }
  static Input status_sight_changed() { return Input{Kind::status_sight, 0, PointerKind::left_button, 0, 0}; }
};

class Backend {
 public:
  Backend() = default;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;
  Backend(Backend&&) = delete;
  Backend& operator=(Backend&&) = delete;
  virtual ~Backend() = default;

  // Brings the shown picture up to date with `frame`, then blocks until the
  // next input is there and returns it. A key without a character code
  // yields key 0 and then its scan code on the next call. Once the user or a
  // signal asked to quit, or the keys ran out, every call returns key 27 (Esc).
  virtual Input next_input(const Frame& frame) = 0;

  // Shows `text` where the user looks for what the editor is doing (the
  // window's title, the page's status line); a backend with no such place
  // ignores it.
  virtual void show_status(const std::string& /*text*/) {}

  // True while the place show_status writes to cannot be seen (the window's
  // title in full screen); the editor then shows its questions and messages
  // on the screen instead. A change comes as a status_sight input.
  [[nodiscard]] virtual bool status_hidden() const { return false; }
};

// Each returns nullptr, with one line in `reason` that says why, when it
// cannot start.
std::unique_ptr<Backend> make_headless_backend(const BackendSettings& settings, std::string& reason);
std::unique_ptr<Backend> make_window_backend(const BackendSettings& settings, std::string& reason);

// Shows `text` in a message box titled `title` on the desktop, through the
// window module, its lines broken to fit a small screen, and waits until the user closes it: for a failure that a
// window session must not keep to a terminal nobody may be reading. False,
// with the reason, when no box could be shown.
bool show_desktop_message(const std::string& title, const std::string& text, std::string& reason);

// A question on the desktop, before or after a window session: `text` in a
// message box titled `title` with two buttons, `enter_label` (Enter) and
// `esc_label` (Esc). Waits for the answer: `enter` is true for Enter. False,
// with the reason, when no box could be shown.
struct DesktopQuestion {
  std::string title;
  std::string text;
  std::string enter_label;
  std::string esc_label;
};
bool ask_on_desktop(const DesktopQuestion& question, bool& enter, std::string& reason);
