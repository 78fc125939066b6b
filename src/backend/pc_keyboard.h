// The PC keyboard as DOS programs read it through getch, for the window and
// the web page alike. Keys are named by their place on the keyboard, as USB
// HID usage ids (the numbering SDL's scancodes use, and that the browser's
// KeyboardEvent.code names stand for), so a key means the same whatever the
// layout prints on it. Start at key_press_codes; the table is in
// pc_keyboard.cpp.
//
// The rules, in short:
// - Printable ASCII comes from the text the window system types (so other
//   keyboard layouts and AltGr give what their keys show); other characters
//   give nothing.
// - Keys without a character give 0 and then their BIOS scan code: arrows,
//   Home, End, PgUp, PgDn, Ins, Del, F1..F10, F12; Alt+letter gives 0 and the
//   letter key's scan code, Alt+1..Alt+0 give 0 and 120..129.
// - Ctrl+A..Ctrl+Z give 1..26 (Ctrl+C is 3, no break). Ctrl or Alt with any
//   other key gives nothing. These go by the key's place on the keyboard.
// - Esc 27, Enter and keypad Enter 13, Backspace 8, Tab 9; keypad + - * /
//   give their characters.
// - Keypad digit keys give digits when NumLock is on and act as the
//   navigation keys (1 End, 2 Down, ... 0 Ins, . Del, 5 nothing) when it is
//   off; Shift swaps the two, as on a PC.
// - AltGr never makes an Alt or Ctrl combination.
// - F11 and Alt+Enter toggle full screen and give no code.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

// The modifiers held (and NumLock) at a key press.
struct HeldModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;      // either Alt key
  bool alt_gr = false;   // AltGr, which may come as Right Alt or as Ctrl+Alt
  bool num_lock = false;
};

// The codes of a key press found by the key's place (a HID usage id), in
// order. nullopt when the key types a character instead, which comes from the
// text the window system types for it.
[[nodiscard]] std::optional<std::vector<int>> key_press_codes(int usage, const HeldModifiers& held);

// True for the keys that toggle full screen.
[[nodiscard]] bool is_fullscreen_toggle(int usage, const HeldModifiers& held);

// The printable ASCII characters of typed text (UTF-8), in order.
[[nodiscard]] std::vector<int> text_codes(std::string_view utf8);

struct KeyResult {
  std::vector<int> codes;          // for the editor, in order
  bool toggle_fullscreen = false;
};

// A key press that comes with the character it types, if any (the browser's
// KeyboardEvent gives both at once: `typed` is its key, one character or the
// name of a key such as "Shift").
[[nodiscard]] KeyResult key_press_with_character(int usage, const HeldModifiers& held, std::string_view typed);

// The HID usage id of a key named as the browser's KeyboardEvent.code names
// it ("KeyA", "Numpad7", "ArrowUp"); 0 for the keys the table has no row for.
[[nodiscard]] int key_usage_named(std::string_view code);
