// The key table and the rules of window_keys.h. Read key_table first: one row
// per key and modifier case, searched top to bottom.
#include "window/window_keys.h"

#include <array>

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

namespace {

enum class When {
  always,             // whatever modifiers are held
  ctrl,               // Ctrl held (not AltGr), Alt not held
  alt,                // left Alt held (not AltGr)
  keypad_digits,      // NumLock on xor Shift held, no Ctrl or Alt
  keypad_navigation,  // NumLock off xor Shift held
};

struct KeyRow {
  When when = When::always;
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  KeyCodes codes;
};

constexpr KeyCodes character(int code) { return {1, code, 0}; }
constexpr KeyCodes scan(int scan_code) { return {2, 0, scan_code}; }
constexpr KeyCodes nothing() { return {}; }

constexpr auto key_table = std::to_array<KeyRow>({
    {When::always, SDL_SCANCODE_ESCAPE, character(27)},
    {When::always, SDL_SCANCODE_RETURN, character(13)},
    {When::always, SDL_SCANCODE_KP_ENTER, character(13)},
    {When::always, SDL_SCANCODE_BACKSPACE, character(8)},
    {When::always, SDL_SCANCODE_TAB, character(9)},
    {When::always, SDL_SCANCODE_KP_PLUS, character('+')},
    {When::always, SDL_SCANCODE_KP_MINUS, character('-')},
    {When::always, SDL_SCANCODE_KP_MULTIPLY, character('*')},
    {When::always, SDL_SCANCODE_KP_DIVIDE, character('/')},

    {When::always, SDL_SCANCODE_UP, scan(72)},
    {When::always, SDL_SCANCODE_DOWN, scan(80)},
    {When::always, SDL_SCANCODE_LEFT, scan(75)},
    {When::always, SDL_SCANCODE_RIGHT, scan(77)},
    {When::always, SDL_SCANCODE_HOME, scan(71)},
    {When::always, SDL_SCANCODE_END, scan(79)},
    {When::always, SDL_SCANCODE_PAGEUP, scan(73)},
    {When::always, SDL_SCANCODE_PAGEDOWN, scan(81)},
    {When::always, SDL_SCANCODE_INSERT, scan(82)},
    {When::always, SDL_SCANCODE_DELETE, scan(83)},
    {When::always, SDL_SCANCODE_F1, scan(59)},
    {When::always, SDL_SCANCODE_F2, scan(60)},
    {When::always, SDL_SCANCODE_F3, scan(61)},
    {When::always, SDL_SCANCODE_F4, scan(62)},
    {When::always, SDL_SCANCODE_F5, scan(63)},
    {When::always, SDL_SCANCODE_F6, scan(64)},
    {When::always, SDL_SCANCODE_F7, scan(65)},
    {When::always, SDL_SCANCODE_F8, scan(66)},
    {When::always, SDL_SCANCODE_F9, scan(67)},
    {When::always, SDL_SCANCODE_F10, scan(68)},
    {When::always, SDL_SCANCODE_F12, scan(134)},

    {When::keypad_digits, SDL_SCANCODE_KP_0, character('0')},
    {When::keypad_digits, SDL_SCANCODE_KP_1, character('1')},
    {When::keypad_digits, SDL_SCANCODE_KP_2, character('2')},
    {When::keypad_digits, SDL_SCANCODE_KP_3, character('3')},
    {When::keypad_digits, SDL_SCANCODE_KP_4, character('4')},
    {When::keypad_digits, SDL_SCANCODE_KP_5, character('5')},
    {When::keypad_digits, SDL_SCANCODE_KP_6, character('6')},
    {When::keypad_digits, SDL_SCANCODE_KP_7, character('7')},
    {When::keypad_digits, SDL_SCANCODE_KP_8, character('8')},
    {When::keypad_digits, SDL_SCANCODE_KP_9, character('9')},
    {When::keypad_digits, SDL_SCANCODE_KP_PERIOD, character('.')},
    {When::keypad_navigation, SDL_SCANCODE_KP_0, scan(82)},
    {When::keypad_navigation, SDL_SCANCODE_KP_1, scan(79)},
    {When::keypad_navigation, SDL_SCANCODE_KP_2, scan(80)},
    {When::keypad_navigation, SDL_SCANCODE_KP_3, scan(81)},
    {When::keypad_navigation, SDL_SCANCODE_KP_4, scan(75)},
    {When::keypad_navigation, SDL_SCANCODE_KP_5, nothing()},
    {When::keypad_navigation, SDL_SCANCODE_KP_6, scan(77)},
    {When::keypad_navigation, SDL_SCANCODE_KP_7, scan(71)},
    {When::keypad_navigation, SDL_SCANCODE_KP_8, scan(72)},
    {When::keypad_navigation, SDL_SCANCODE_KP_9, scan(73)},
    {When::keypad_navigation, SDL_SCANCODE_KP_PERIOD, scan(83)},

    {When::alt, SDL_SCANCODE_Q, scan(16)},
    {When::alt, SDL_SCANCODE_W, scan(17)},
    {When::alt, SDL_SCANCODE_E, scan(18)},
    {When::alt, SDL_SCANCODE_R, scan(19)},
    {When::alt, SDL_SCANCODE_T, scan(20)},
    {When::alt, SDL_SCANCODE_Y, scan(21)},
    {When::alt, SDL_SCANCODE_U, scan(22)},
    {When::alt, SDL_SCANCODE_I, scan(23)},
    {When::alt, SDL_SCANCODE_O, scan(24)},
    {When::alt, SDL_SCANCODE_P, scan(25)},
    {When::alt, SDL_SCANCODE_A, scan(30)},
    {When::alt, SDL_SCANCODE_S, scan(31)},
    {When::alt, SDL_SCANCODE_D, scan(32)},
    {When::alt, SDL_SCANCODE_F, scan(33)},
    {When::alt, SDL_SCANCODE_G, scan(34)},
    {When::alt, SDL_SCANCODE_H, scan(35)},
    {When::alt, SDL_SCANCODE_J, scan(36)},
    {When::alt, SDL_SCANCODE_K, scan(37)},
    {When::alt, SDL_SCANCODE_L, scan(38)},
    {When::alt, SDL_SCANCODE_Z, scan(44)},
    {When::alt, SDL_SCANCODE_X, scan(45)},
    {When::alt, SDL_SCANCODE_C, scan(46)},
    {When::alt, SDL_SCANCODE_V, scan(47)},
    {When::alt, SDL_SCANCODE_B, scan(48)},
    {When::alt, SDL_SCANCODE_N, scan(49)},
    {When::alt, SDL_SCANCODE_M, scan(50)},
    {When::alt, SDL_SCANCODE_1, scan(120)},
    {When::alt, SDL_SCANCODE_2, scan(121)},
    {When::alt, SDL_SCANCODE_3, scan(122)},
    {When::alt, SDL_SCANCODE_4, scan(123)},
    {When::alt, SDL_SCANCODE_5, scan(124)},
    {When::alt, SDL_SCANCODE_6, scan(125)},
    {When::alt, SDL_SCANCODE_7, scan(126)},
    {When::alt, SDL_SCANCODE_8, scan(127)},
    {When::alt, SDL_SCANCODE_9, scan(128)},
    {When::alt, SDL_SCANCODE_0, scan(129)},

    {When::ctrl, SDL_SCANCODE_A, character(1)},
    {When::ctrl, SDL_SCANCODE_B, character(2)},
    {When::ctrl, SDL_SCANCODE_C, character(3)},
    {When::ctrl, SDL_SCANCODE_D, character(4)},
    {When::ctrl, SDL_SCANCODE_E, character(5)},
    {When::ctrl, SDL_SCANCODE_F, character(6)},
    {When::ctrl, SDL_SCANCODE_G, character(7)},
    {When::ctrl, SDL_SCANCODE_H, character(8)},
    {When::ctrl, SDL_SCANCODE_I, character(9)},
    {When::ctrl, SDL_SCANCODE_J, character(10)},
    {When::ctrl, SDL_SCANCODE_K, character(11)},
    {When::ctrl, SDL_SCANCODE_L, character(12)},
    {When::ctrl, SDL_SCANCODE_M, character(13)},
    {When::ctrl, SDL_SCANCODE_N, character(14)},
    {When::ctrl, SDL_SCANCODE_O, character(15)},
    {When::ctrl, SDL_SCANCODE_P, character(16)},
    {When::ctrl, SDL_SCANCODE_Q, character(17)},
    {When::ctrl, SDL_SCANCODE_R, character(18)},
    {When::ctrl, SDL_SCANCODE_S, character(19)},
    {When::ctrl, SDL_SCANCODE_T, character(20)},
    {When::ctrl, SDL_SCANCODE_U, character(21)},
    {When::ctrl, SDL_SCANCODE_V, character(22)},
    {When::ctrl, SDL_SCANCODE_W, character(23)},
    {When::ctrl, SDL_SCANCODE_X, character(24)},
    {When::ctrl, SDL_SCANCODE_Y, character(25)},
    {When::ctrl, SDL_SCANCODE_Z, character(26)},
});

struct HeldModifiers {
  bool ctrl = false;
  bool alt = false;
  bool keypad_digits = false;
};

HeldModifiers held_modifiers(std::uint16_t modifiers) {
  // Right Alt is AltGr on most layouts; Windows reports AltGr as Ctrl+Right Alt.
  const bool alt_gr = (modifiers & (KMOD_RALT | KMOD_MODE)) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool num_lock = (modifiers & KMOD_NUM) != 0;
  HeldModifiers held;
  held.ctrl = !alt_gr && (modifiers & KMOD_CTRL) != 0;
  held.alt = !alt_gr && (modifiers & KMOD_LALT) != 0;
  held.keypad_digits = num_lock != shift;
  return held;
}

bool row_applies(When when, const HeldModifiers& held) {
  switch (when) {
    case When::always: return true;
    case When::ctrl: return held.ctrl && !held.alt;
    case When::alt: return held.alt;
    case When::keypad_digits: return held.keypad_digits && !held.ctrl && !held.alt;
    case When::keypad_navigation: return !held.keypad_digits;
  }
  return false;
}

}  // namespace

std::optional<KeyCodes> key_press_codes(int scancode, std::uint16_t modifiers) {
  const HeldModifiers held = held_modifiers(modifiers);
  for (const KeyRow& row : key_table) {
    if (row.scancode == scancode && row_applies(row.when, held)) return row.codes;
  }
  // Ctrl or Alt with a key of no row: nothing, and no character either.
  if (held.ctrl || held.alt) return nothing();
  return std::nullopt;
}

bool is_fullscreen_toggle(int scancode, std::uint16_t modifiers) {
  const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
  return scancode == SDL_SCANCODE_F11 || (enter && (modifiers & KMOD_ALT) != 0);
}

std::vector<int> text_codes(std::string_view utf8) {
  std::vector<int> codes;
  // Every byte of a multi-byte UTF-8 character is 128 or more, so this drops
  // whole characters outside ASCII.
  for (const char byte : utf8) {
    const int code = static_cast<unsigned char>(byte);
    if (code >= 32 && code < 127) codes.push_back(code);
  }
  return codes;
}

KeyResult KeyTranslator::key_down(int scancode, std::uint16_t modifiers, bool repeat) {
  KeyResult result;
  if (is_fullscreen_toggle(scancode, modifiers)) {
    last_press_gave_codes_ = true;
    result.toggle_fullscreen = !repeat;   // holding the key must not flicker
    return result;
  }
  const std::optional<KeyCodes> codes = key_press_codes(scancode, modifiers);
  last_press_gave_codes_ = codes.has_value();
  if (codes && codes->count >= 1) result.codes.push_back(codes->first);
  if (codes && codes->count == 2) result.codes.push_back(codes->second);
  return result;
}

std::vector<int> KeyTranslator::text_input(std::string_view utf8) {
  // The text SDL types for a press that gave its own codes, e.g. "x" for Alt+X.
  if (last_press_gave_codes_) return {};
  return text_codes(utf8);
}
