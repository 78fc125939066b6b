// The web page as the window: in the WebAssembly build, make_window_backend
// shows the screen on the page's canvas and takes the keys and pointer input
// the page collected. The page's script (web/page.js, the object Module.page)
// does the browser's part: colours, scaling, translating events, files.
// Waiting for input suspends the program with Asyncify until the page has
// some, so the editing loop blocks in its read exactly as it does natively;
// the page wakes it from within the event that brings the input, so a key
// is handled, and its frame drawn, before that event's handler returns.
// The page says the editor's status itself, from what the editing loop's
// last step did (morvilka_page_step in driver/main_page.cpp), so the
// status text of show_status is not passed on.
// Also here: the page's keys through the PC keyboard table (pc_keyboard.h),
// the colouring of the screen for the canvas, the desktop message, and the
// hand-over between two runs of the editor
// (page.h).
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "backend/page.h"
#include "backend/pc_keyboard.h"
#include "image/palette.h"

// NOLINTBEGIN: the JavaScript bodies are not C++.
EM_JS(void, page_open, (const char* title), { Module.page.open(UTF8ToString(title)); });

EM_JS(void, page_present,
      (const std::uint8_t* pixels, int width_px, int height_px, int left_px, int top_px, int right_px,
       int bottom_px),
      { Module.page.present(HEAPU8, pixels, width_px, height_px, left_px, top_px, right_px, bottom_px); });

EM_JS(void, page_frame_shown, (), { Module.page.frameShown(); });

// An Asyncify import (see web/CMakeLists.txt): nextInput calls `wakeUp`
// with the input, at once when one is waiting.
EM_JS(int, page_next_input, (), {
  return Asyncify.handleSleep(function(wakeUp) { Module.page.nextInput(wakeUp); });
});

EM_ASYNC_JS(int, page_wait_for_run, (int exit_code), { return await Module.page.nextRun(exit_code); });

EM_JS(void, page_show_title, (const char* title), { Module.page.showTitle(UTF8ToString(title)); });

EM_JS(int, page_status_hidden, (), { return Module.page.statusHidden() ? 1 : 0; });

EM_JS(int, page_continues_session, (), { return Module.page.runGoesOn() ? 1 : 0; });

EM_JS(int, page_run_name_size, (), { return lengthBytesUTF8(Module.page.runName()); });

EM_JS(void, page_copy_run_name, (char* name, int size), { stringToUTF8(Module.page.runName(), name, size); });
// NOLINTEND

namespace {

// How page.js packs an input into one number: a key code 0..255 as it is; a
// pointer input as pointer_flag + kind * kind_unit + y_px * row_unit + x_px;
// full screen begun or ended (the status line hidden or shown) as
// status_sight_input.
constexpr int pointer_flag = 1 << 30;
constexpr int status_sight_input = 1 << 29;
constexpr int kind_unit = 1 << 20;
constexpr int row_unit = 1 << 10;

// How page.js packs the modifiers held at a key press into one number.
constexpr int shift_bit = 1;
constexpr int ctrl_bit = 2;
constexpr int alt_bit = 4;
constexpr int alt_gr_bit = 8;
constexpr int num_lock_bit = 16;

constexpr std::array<PointerKind, 4> pointer_kinds = {
    PointerKind::left_button, PointerKind::other_button, PointerKind::wheel_up, PointerKind::wheel_down};

Input unpack_input(int packed) {
  if (packed == status_sight_input) return Input::status_sight_changed();
  if ((packed & pointer_flag) == 0) return Input::key(packed);
  const int fields = packed & ~pointer_flag;
  const auto kind = static_cast<std::size_t>(fields / kind_unit);
  if (kind >= pointer_kinds.size()) return Input::pointer_at(PointerKind::other_button, 0, 0);
  return Input::pointer_at(pointer_kinds.at(kind), fields % kind_unit % row_unit, fields % kind_unit / row_unit);
}

class PageBackend final : public Backend {
 public:
  Input next_input(const Frame& frame) override {
    for (const PixelRect& rect : frame.changed) {
      page_present(frame.pixels.data(), frame.width_px, frame.height_px, rect.left_px, rect.top_px, rect.right_px,
                   rect.bottom_px);
    }
    if (!frame.changed.empty()) page_frame_shown();
    return unpack_input(page_next_input());
  }
  // Full screen hides the status line.
  [[nodiscard]] bool status_hidden() const override { return page_status_hidden() != 0; }
};

}  // namespace

// The page chooses the palette itself, among named_palettes (see
// driver/main_page.cpp), so that a new choice recolours the screen at once.
std::unique_ptr<Backend> make_window_backend(const BackendSettings& settings, std::string& /*reason*/) {
  page_open(settings.title.c_str());
  return std::make_unique<PageBackend>();
}

// The page shows every line the program writes as it comes, so the box's
// text is already there: the page adds its title, and nothing waits.
bool show_desktop_message(const std::string& title, const std::string& /*text*/, std::string& /*reason*/) {
  page_show_title(title.c_str());
  return true;
}

// The page opens its files by name twice, so it has no question to ask.
bool ask_on_desktop(const DesktopQuestion& /*question*/, bool& /*enter*/, std::string& reason) {
  reason = "the page shows no question box";
  return false;
}

// The codes of a key press on the page, from the browser's KeyboardEvent:
// its code (the key's place), its key (what it types) and the modifiers
// held, packed as above. Writes the codes to `codes_out` (room for two) and
// returns their count, or -1 for a key that toggles full screen, which the
// page does itself: only a script that handles the event may.
extern "C" EMSCRIPTEN_KEEPALIVE int morvilka_page_key(const char* code, const char* key, int modifier_bits,
                                                      std::uint8_t* codes_out) {
  HeldModifiers held;
  held.shift = (modifier_bits & shift_bit) != 0;
  held.ctrl = (modifier_bits & ctrl_bit) != 0;
  held.alt = (modifier_bits & alt_bit) != 0;
  held.alt_gr = (modifier_bits & alt_gr_bit) != 0;
  held.num_lock = (modifier_bits & num_lock_bit) != 0;
  const KeyResult result = key_press_with_character(key_usage_named(code), held, key);
  if (result.toggle_fullscreen) return -1;
  constexpr std::size_t codes_room = 2;
  const std::size_t count = std::min(result.codes.size(), codes_room);
  for (std::size_t i = 0; i < count; ++i) codes_out[i] = static_cast<std::uint8_t>(result.codes[i]);
  return static_cast<int>(count);
}

// Colours a rectangle of the page's copy of the screen (`indices`, colour
// numbers, rows of `row_px`) with the 16 RGBA words of `palette` into the
// same rectangle of `rgba_out`, the whole screen's RGBA pixels as the
// canvas takes them, rows of `row_px` too. Here rather than in the page's
// script: a whole screen is 307200 lookups, which compiled code does many
// times faster, and it is the first frame's largest part.
extern "C" EMSCRIPTEN_KEEPALIVE void morvilka_page_rgba(const std::uint8_t* indices, int row_px, int left_px,
                                                       int top_px, int width_px, int height_px,
                                                       const std::uint32_t* palette, std::uint32_t* rgba_out) {
  const auto colours_held = static_cast<std::size_t>(colour_count);
  const auto width = static_cast<std::size_t>(width_px);
  const auto height = static_cast<std::size_t>(height_px);
  const auto row = static_cast<std::size_t>(row_px);
  const std::span<const std::uint8_t> screen(indices, row * (static_cast<std::size_t>(top_px) + height));
  const std::span<const std::uint32_t> colours(palette, colours_held);
  const std::span<std::uint32_t> rgba(rgba_out, screen.size());
  for (std::size_t y = 0; y < height; ++y) {
    const std::size_t from = (static_cast<std::size_t>(top_px) + y) * row + static_cast<std::size_t>(left_px);
    for (std::size_t x = from; x < from + width; ++x) rgba[x] = colours[screen[x] % colours_held];
  }
}

std::vector<std::string> page_next_run(int exit_code) {
  const int word_count = page_wait_for_run(exit_code);
  const int size = page_run_name_size();
  std::string name(static_cast<std::size_t>(size), '\0');
  page_copy_run_name(name.data(), size + 1);
  return std::vector<std::string>(static_cast<std::size_t>(word_count), name);
}

bool page_run_goes_on() { return page_continues_session() != 0; }
