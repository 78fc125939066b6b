// Keyboard events of the window turned into the key codes a DOS keyboard
// delivers through getch, by the PC keyboard table the web page uses too
// (backend/pc_keyboard.h, where the rules are). Start at KeyTranslator.
// Nothing here needs a window: the window backend feeds in SDL's scancodes
// (which are the table's HID usage ids), modifier bits and text, and the unit
// test does the same.
//
// SDL reports Right Alt as AltGr (so it never makes an Alt combination), and
// Windows reports AltGr as Ctrl+Right Alt.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "backend/pc_keyboard.h"

// Pairs each key press with the text the window system types for it: a press
// that gave codes of its own (Alt+X, keypad +, Ctrl+1) swallows that text, so
// every key gives its codes exactly once.
class KeyTranslator {
 public:
  // A key press or a repeat of a held key: an SDL scancode and SDL's modifier bits.
  KeyResult key_down(int scancode, std::uint16_t modifiers, bool repeat);
  std::vector<int> text_input(std::string_view utf8);

 private:
  bool last_press_gave_codes_ = false;
};
