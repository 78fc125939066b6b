// The key table and the rules of pc_keyboard.h. Read key_table first: one row
// per key and modifier case, searched top to bottom.
#include "backend/pc_keyboard.h"

#include <array>
#include <cstddef>
#include <utility>

namespace {

// The USB HID usage ids of the keys the table names (keyboard page 0x07).
enum Usage : int {
  // No row of key_table has this value, so a key without a name gets no codes from the table. It
  // is also the default of the usage fields below.
  usage_none = 0,
  // Each name without a value is one more than the name before it, so usage_z comes out as 29.
  // named_runs counts on this order: inserting or moving a name here shifts the keys it finds.
  usage_a = 4, usage_b, usage_c, usage_d, usage_e, usage_f, usage_g, usage_h, usage_i, usage_j, usage_k, usage_l,
  usage_m, usage_n, usage_o, usage_p, usage_q, usage_r, usage_s, usage_t, usage_u, usage_v, usage_w, usage_x,
  usage_y, usage_z,
  // The 0 key comes after 9, as on the keyboard row, so usage_0 is 39 and not 29.
  usage_1 = 30, usage_2, usage_3, usage_4, usage_5, usage_6, usage_7, usage_8, usage_9, usage_0,
  usage_return = 40, usage_escape, usage_backspace, usage_tab,
  usage_f1 = 58, usage_f2, usage_f3, usage_f4, usage_f5, usage_f6, usage_f7, usage_f8, usage_f9, usage_f10,
  usage_f11, usage_f12,
  usage_insert = 73, usage_home, usage_page_up, usage_delete, usage_end, usage_page_down,
  usage_right, usage_left, usage_down, usage_up,
  usage_kp_divide = 84, usage_kp_multiply, usage_kp_minus, usage_kp_plus, usage_kp_enter,
  // The keypad digits also end with 0: usage_kp_1 is 89, usage_kp_9 is 97 and usage_kp_0 is 98.
  usage_kp_1, usage_kp_2, usage_kp_3, usage_kp_4, usage_kp_5, usage_kp_6, usage_kp_7, usage_kp_8, usage_kp_9,
  usage_kp_0, usage_kp_period,
};

enum class When {
  always,             // whatever modifiers are held
  ctrl,               // Ctrl held (not AltGr), Alt not held
  alt,                // Alt held (not AltGr)
  keypad_digits,      // NumLock on xor Shift held, no Ctrl or Alt
  keypad_navigation,  // NumLock off xor Shift held
};

// The codes of one key press: none, one character, or 0 and a scan code.
struct KeyCodes {
  // How many of the two fields below count; codes_of reads no more than this. It has to be stored,
  // because a first code of 0 is a real code and not a gap.
  int count = 0;
  int first = 0;
  int second = 0;
};

// A row is used when its key matches and its modifier case holds at the same time.
struct KeyRow {
  When when = When::always;
  int usage = usage_none;
  KeyCodes codes;
};

constexpr KeyCodes character(int code) { return {1, code, 0}; }
// scan(72) gives the two codes 0 and 72, in that order; the 0 tells the reader that a scan code
// follows.
constexpr KeyCodes scan(int scan_code) { return {2, 0, scan_code}; }
// A row with no codes still matches, so the key is settled as silent. Without such a row
// key_press_codes could return nullopt and the typed character would be used instead.
constexpr KeyCodes nothing() { return {}; }

// The first matching row wins. The digit and navigation rows of a keypad key exclude each other,
// as do the Ctrl and Alt rows of a letter, so only one can apply at a press. F11 has no row
// because key_press_with_character deals with it before the lookup.
constexpr auto key_table = std::to_array<KeyRow>({
    {When::always, usage_escape, character(27)},
    {When::always, usage_return, character(13)},
    {When::always, usage_kp_enter, character(13)},
    {When::always, usage_backspace, character(8)},
    {When::always, usage_tab, character(9)},
    {When::always, usage_kp_plus, character('+')},
    {When::always, usage_kp_minus, character('-')},
    {When::always, usage_kp_multiply, character('*')},
    {When::always, usage_kp_divide, character('/')},

    {When::always, usage_up, scan(72)},
    {When::always, usage_down, scan(80)},
    {When::always, usage_left, scan(75)},
    {When::always, usage_right, scan(77)},
    {When::always, usage_home, scan(71)},
    {When::always, usage_end, scan(79)},
    {When::always, usage_page_up, scan(73)},
    {When::always, usage_page_down, scan(81)},
    {When::always, usage_insert, scan(82)},
    {When::always, usage_delete, scan(83)},
    {When::always, usage_f1, scan(59)},
    {When::always, usage_f2, scan(60)},
    {When::always, usage_f3, scan(61)},
    {When::always, usage_f4, scan(62)},
    {When::always, usage_f5, scan(63)},
    {When::always, usage_f6, scan(64)},
    {When::always, usage_f7, scan(65)},
    {When::always, usage_f8, scan(66)},
    {When::always, usage_f9, scan(67)},
    {When::always, usage_f10, scan(68)},
    {When::always, usage_f12, scan(134)},

    {When::keypad_digits, usage_kp_0, character('0')},
    {When::keypad_digits, usage_kp_1, character('1')},
    {When::keypad_digits, usage_kp_2, character('2')},
    {When::keypad_digits, usage_kp_3, character('3')},
    {When::keypad_digits, usage_kp_4, character('4')},
    {When::keypad_digits, usage_kp_5, character('5')},
    {When::keypad_digits, usage_kp_6, character('6')},
    {When::keypad_digits, usage_kp_7, character('7')},
    {When::keypad_digits, usage_kp_8, character('8')},
    {When::keypad_digits, usage_kp_9, character('9')},
    {When::keypad_digits, usage_kp_period, character('.')},
    {When::keypad_navigation, usage_kp_0, scan(82)},
    {When::keypad_navigation, usage_kp_1, scan(79)},
    {When::keypad_navigation, usage_kp_2, scan(80)},
    {When::keypad_navigation, usage_kp_3, scan(81)},
    {When::keypad_navigation, usage_kp_4, scan(75)},
    {When::keypad_navigation, usage_kp_5, nothing()},
    {When::keypad_navigation, usage_kp_6, scan(77)},
    {When::keypad_navigation, usage_kp_7, scan(71)},
    {When::keypad_navigation, usage_kp_8, scan(72)},
    {When::keypad_navigation, usage_kp_9, scan(73)},
    {When::keypad_navigation, usage_kp_period, scan(83)},

    {When::alt, usage_q, scan(16)},
    {When::alt, usage_w, scan(17)},
    {When::alt, usage_e, scan(18)},
    {When::alt, usage_r, scan(19)},
    {When::alt, usage_t, scan(20)},
    {When::alt, usage_y, scan(21)},
    {When::alt, usage_u, scan(22)},
    {When::alt, usage_i, scan(23)},
    {When::alt, usage_o, scan(24)},
    {When::alt, usage_p, scan(25)},
    {When::alt, usage_a, scan(30)},
    {When::alt, usage_s, scan(31)},
    {When::alt, usage_d, scan(32)},
    {When::alt, usage_f, scan(33)},
    {When::alt, usage_g, scan(34)},
    {When::alt, usage_h, scan(35)},
    {When::alt, usage_j, scan(36)},
    {When::alt, usage_k, scan(37)},
    {When::alt, usage_l, scan(38)},
    {When::alt, usage_z, scan(44)},
    {When::alt, usage_x, scan(45)},
    {When::alt, usage_c, scan(46)},
    {When::alt, usage_v, scan(47)},
    {When::alt, usage_b, scan(48)},
    {When::alt, usage_n, scan(49)},
    {When::alt, usage_m, scan(50)},
    {When::alt, usage_1, scan(120)},
    {When::alt, usage_2, scan(121)},
    {When::alt, usage_3, scan(122)},
    {When::alt, usage_4, scan(123)},
    {When::alt, usage_5, scan(124)},
    {When::alt, usage_6, scan(125)},
    {When::alt, usage_7, scan(126)},
    {When::alt, usage_8, scan(127)},
    {When::alt, usage_9, scan(128)},
    {When::alt, usage_0, scan(129)},

    {When::ctrl, usage_a, character(1)},
    {When::ctrl, usage_b, character(2)},
    {When::ctrl, usage_c, character(3)},
    {When::ctrl, usage_d, character(4)},
    {When::ctrl, usage_e, character(5)},
    {When::ctrl, usage_f, character(6)},
    {When::ctrl, usage_g, character(7)},
    {When::ctrl, usage_h, character(8)},
    {When::ctrl, usage_i, character(9)},
    {When::ctrl, usage_j, character(10)},
    {When::ctrl, usage_k, character(11)},
    {When::ctrl, usage_l, character(12)},
    {When::ctrl, usage_m, character(13)},
    {When::ctrl, usage_n, character(14)},
    {When::ctrl, usage_o, character(15)},
    {When::ctrl, usage_p, character(16)},
    {When::ctrl, usage_q, character(17)},
    {When::ctrl, usage_r, character(18)},
    {When::ctrl, usage_s, character(19)},
    {When::ctrl, usage_t, character(20)},
    {When::ctrl, usage_u, character(21)},
    {When::ctrl, usage_v, character(22)},
    {When::ctrl, usage_w, character(23)},
    {When::ctrl, usage_x, character(24)},
    {When::ctrl, usage_y, character(25)},
    {When::ctrl, usage_z, character(26)},
});

// The browser's names of the keys of the table, KeyboardEvent.code: runs of
// keys named by a prefix and one character each, numbered in order...
struct NamedRun {
  std::string_view prefix;
  // The order must be that of the Usage names from first_usage on, since the place of a character
  // here is added to it.
  std::string_view characters;
  int first_usage = usage_none;
};
// "Digit7" has its 7 at place 6, and usage_1 + 6 = 36 is usage_7. The F run stops at F9 because a
// run allows just one character after the prefix; F10 to F12 are in named_keys.
constexpr auto named_runs = std::to_array<NamedRun>({
    {"Key", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", usage_a},
    {"Digit", "1234567890", usage_1},
    {"Numpad", "1234567890", usage_kp_1},
    {"F", "123456789", usage_f1},
});
// ...and the other keys one by one.
struct NamedKey {
  std::string_view name;
  int usage = usage_none;
};
constexpr auto named_keys = std::to_array<NamedKey>({
    {"Enter", usage_return}, {"Escape", usage_escape}, {"Backspace", usage_backspace}, {"Tab", usage_tab},
    {"F10", usage_f10}, {"F11", usage_f11}, {"F12", usage_f12},
    {"Insert", usage_insert}, {"Home", usage_home}, {"PageUp", usage_page_up}, {"Delete", usage_delete},
    {"End", usage_end}, {"PageDown", usage_page_down}, {"ArrowRight", usage_right}, {"ArrowLeft", usage_left},
    {"ArrowDown", usage_down}, {"ArrowUp", usage_up},
    {"NumpadDivide", usage_kp_divide}, {"NumpadMultiply", usage_kp_multiply}, {"NumpadSubtract", usage_kp_minus},
    {"NumpadAdd", usage_kp_plus}, {"NumpadEnter", usage_kp_enter}, {"NumpadDecimal", usage_kp_period},
});

// The modifiers as the rows ask for them.
struct RowModifiers {
  bool ctrl = false;
  bool alt = false;
  bool keypad_digits = false;
};

// AltGr clears both Ctrl and Alt, so a character typed with it is neither caught by an Alt or Ctrl
// row nor silenced at the end of key_press_codes. The keypad gives digits when exactly one of
// NumLock and Shift is on: with both on it navigates.
RowModifiers row_modifiers(const HeldModifiers& held) {
  return {held.ctrl && !held.alt_gr, held.alt && !held.alt_gr, held.num_lock != held.shift};
}

bool row_applies(When when, const RowModifiers& held) {
  switch (when) {
    case When::always: return true;
    // With Ctrl and Alt both held this fails and the Alt row of the letter applies: Ctrl+Alt+Q
    // gives 0 and 16, not 17.
    case When::ctrl: return held.ctrl && !held.alt;
    case When::alt: return held.alt;
    case When::keypad_digits: return held.keypad_digits && !held.ctrl && !held.alt;
    // Unlike the digits, navigation ignores Ctrl and Alt: Ctrl with keypad 7 gives 0 and 71 when
    // NumLock is off, but nothing when it is on.
    case When::keypad_navigation: return !held.keypad_digits;
  }
  // Reached only by a value outside the enumerators; each of them returns above.
  return false;
}

std::vector<int> codes_of(const KeyCodes& codes) {
  if (codes.count == 1) return {codes.first};
  if (codes.count == 2) return {codes.first, codes.second};
  return {};
}

}  // namespace

// The result has three forms: a list with codes, an empty list for a key that must stay silent,
// and nullopt for a key whose typed character should be used. Callers must keep the last two
// apart.
std::optional<std::vector<int>> key_press_codes(int usage, const HeldModifiers& held) {
  const RowModifiers modifiers = row_modifiers(held);
  for (const KeyRow& row : key_table) {
    if (row.usage == usage && row_applies(row.when, modifiers)) return codes_of(row.codes);
  }
  // Ctrl or Alt with a key of no row: nothing, and no character either.
  if (modifiers.ctrl || modifiers.alt) return std::vector<int>{};
  // A plain or shifted letter ends here, for instance usage_a with no modifier, as its rows ask
  // for Ctrl or Alt.
  return std::nullopt;
}

// F11 counts whatever modifiers are held, either Enter key only with Alt.
bool is_fullscreen_toggle(int usage, const HeldModifiers& held) {
  const bool enter = usage == usage_return || usage == usage_kp_enter;
  return usage == usage_f11 || (enter && held.alt);
}

std::vector<int> text_codes(std::string_view utf8) {
  std::vector<int> codes;
  // Every byte of a multi-byte UTF-8 character is 128 or more, so this drops
  // whole characters outside ASCII.
  for (const char byte : utf8) {
    // The cast keeps the byte in 0 to 255 even where plain char is signed.
    const int code = static_cast<unsigned char>(byte);
    // Control characters and 127 are dropped too. The bytes 97, 195, 169 (an a and an accented e)
    // leave just 97.
    if (code >= 32 && code < 127) codes.push_back(code);
  }
  return codes;
}

KeyResult key_press_with_character(int usage, const HeldModifiers& held, std::string_view typed) {
  KeyResult result;
  // This must come before the table, whose Enter rows apply under any modifier and would turn
  // Alt+Enter into code 13.
  if (is_fullscreen_toggle(usage, held)) {
    result.toggle_fullscreen = true;
    return result;
  }
  std::optional<std::vector<int>> codes = key_press_codes(usage, held);
  // An empty list also enters here, so a silenced key such as Alt+; does not fall through to its
  // typed character.
  if (codes) {
    result.codes = std::move(*codes);
  } else if (typed.size() == 1) {
    // One byte: an ASCII character, not a key's name nor a character beyond ASCII.
    result.codes = text_codes(typed);
  }
  return result;
}

// Single names are tried first, then the runs. "Numpad7" fits no single name; in the Numpad run
// its 7 is at place 6, giving 89 + 6 = 95, usage_kp_7.
int key_usage_named(std::string_view code) {
  for (const NamedKey& key : named_keys) {
    if (key.name == code) return key.usage;
  }
  for (const NamedRun& run : named_runs) {
    // The exact length keeps "F10" out of the F run and "NumpadAdd" out of the Numpad run, and
    // means that code is not empty when its last character is read.
    if (code.size() != run.prefix.size() + 1 || !code.starts_with(run.prefix)) continue;
    const std::size_t place = run.characters.find(code.back());
    // A character outside the run, as in "F0", lets the search go on to the next run and end at
    // usage_none.
    if (place != std::string_view::npos) return run.first_usage + static_cast<int>(place);
  }
  return usage_none;
}
