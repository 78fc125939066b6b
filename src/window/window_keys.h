// Keyboard events of the window turned into the key codes a DOS keyboard
// delivers through getch. Start at KeyTranslator; the table of keys is in
// window_keys.cpp. Nothing here needs a window: the window backend feeds in
// SDL's scancodes, modifier bits and text, and the unit test does the same.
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
// - Right Alt is taken as AltGr, so it never makes an Alt combination.
// - F11 and Alt+Enter toggle full screen and give no code.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The codes of one key press: none, one character, or 0 and a scan code.
struct KeyCodes {
  int count = 0;
  int first = 0;
  int second = 0;
  friend bool operator==(const KeyCodes&, const KeyCodes&) = default;
};

// The codes of a key press found by the key's place (an SDL scancode) and the
// SDL modifier bits held. nullopt when the key types a character instead, to
// be taken from the text input that follows it.
[[nodiscard]] std::optional<KeyCodes> key_press_codes(int scancode, std::uint16_t modifiers);

// True for the keys that toggle full screen.
[[nodiscard]] bool is_fullscreen_toggle(int scancode, std::uint16_t modifiers);

// The printable ASCII characters of typed text (UTF-8), in order.
[[nodiscard]] std::vector<int> text_codes(std::string_view utf8);

struct KeyResult {
  std::vector<int> codes;          // for the editor, in order
  bool toggle_fullscreen = false;
};

// Pairs each key press with the text the window system types for it: a press
// that gave codes of its own (Alt+X, keypad +, Ctrl+1) swallows that text, so
// every key gives its codes exactly once.
class KeyTranslator {
 public:
  // A key press or a repeat of a held key.
  KeyResult key_down(int scancode, std::uint16_t modifiers, bool repeat);
  std::vector<int> text_input(std::string_view utf8);

 private:
  bool last_press_gave_codes_ = false;
};
