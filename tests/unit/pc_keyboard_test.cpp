// The PC keyboard table as the web page reaches it: keys named as the
// browser's KeyboardEvent.code names them, with the character the event says
// they type. The names are checked against SDL's scancodes, an account of the
// HID usage ids independent of the table's; the rules themselves are the
// window's (window_keys_test.cpp).
#include "backend/pc_keyboard.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Looks up browser key names and compares each result with the SDL scancode of the same key, which
// works because SDL numbers its keyboard scancodes by HID usage. KeyA, for example, must give 4,
// and a name the table lacks must give SDL_SCANCODE_UNKNOWN, which is 0.
TEST(PcKeyboard, BrowserKeyNamesAreTheHidUsagesSdlNumbers) {
  struct Name {
    const char* code = "";
    int scancode = SDL_SCANCODE_UNKNOWN;
  };
  // The runs are sampled at their ends because HID puts zero after nine: Digit1 is 30, Digit9 is
  // 38 and Digit0 is 39, so an offset taken straight from the digit would be wrong for zero. F13
  // does not follow F12 in HID either (69, then 104).
  const std::vector<Name> names = {
      {"KeyA", SDL_SCANCODE_A}, {"KeyM", SDL_SCANCODE_M}, {"KeyZ", SDL_SCANCODE_Z},
      {"Digit1", SDL_SCANCODE_1}, {"Digit9", SDL_SCANCODE_9}, {"Digit0", SDL_SCANCODE_0},
      {"Numpad1", SDL_SCANCODE_KP_1}, {"Numpad9", SDL_SCANCODE_KP_9}, {"Numpad0", SDL_SCANCODE_KP_0},
      {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD}, {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
      {"NumpadSubtract", SDL_SCANCODE_KP_MINUS}, {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
      {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE}, {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
      {"F1", SDL_SCANCODE_F1}, {"F9", SDL_SCANCODE_F9}, {"F10", SDL_SCANCODE_F10}, {"F11", SDL_SCANCODE_F11},
      {"F12", SDL_SCANCODE_F12}, {"Enter", SDL_SCANCODE_RETURN}, {"Escape", SDL_SCANCODE_ESCAPE},
      {"Backspace", SDL_SCANCODE_BACKSPACE}, {"Tab", SDL_SCANCODE_TAB}, {"Insert", SDL_SCANCODE_INSERT},
      {"Delete", SDL_SCANCODE_DELETE}, {"Home", SDL_SCANCODE_HOME}, {"End", SDL_SCANCODE_END},
      {"PageUp", SDL_SCANCODE_PAGEUP}, {"PageDown", SDL_SCANCODE_PAGEDOWN}, {"ArrowUp", SDL_SCANCODE_UP},
      {"ArrowDown", SDL_SCANCODE_DOWN}, {"ArrowLeft", SDL_SCANCODE_LEFT}, {"ArrowRight", SDL_SCANCODE_RIGHT},
      // Keys of no row, and names that only look like those of a run.
      {"Comma", SDL_SCANCODE_UNKNOWN}, {"ShiftLeft", SDL_SCANCODE_UNKNOWN}, {"KeyAB", SDL_SCANCODE_UNKNOWN},
      {"Key", SDL_SCANCODE_UNKNOWN}, {"F13", SDL_SCANCODE_UNKNOWN}, {"F0", SDL_SCANCODE_UNKNOWN},
      {"", SDL_SCANCODE_UNKNOWN},
  };
  for (const Name& name : names) {
    SCOPED_TRACE(name.code);
    EXPECT_EQ(key_usage_named(name.code), name.scancode);
  }
}

// Chains the two calls a press goes through, name to usage and then usage, modifiers and typed
// text to codes, and compares the whole result for each row.
TEST(PcKeyboard, APressWithItsCharacterGivesTheCodesOfADosKeyboard) {
  struct Case {
    const char* name = "";
    const char* code = "";
    HeldModifiers held;
    std::string typed;
    // Empty when the press types nothing, one number for a character or control code, or 0
    // followed by a second code for keys without a character.
    std::vector<int> codes;
    // Rows that leave this out still check that the press does not toggle full screen.
    bool toggle_fullscreen = false;
  };
  // Being const without an initializer, this compiles only while the fields of HeldModifiers have
  // default values.
  const HeldModifiers none;
  const HeldModifiers shift{.shift = true};
  const HeldModifiers ctrl{.ctrl = true};
  const HeldModifiers alt{.alt = true};
  const HeldModifiers num_lock{.num_lock = true};
  // Ctrl and Alt are set as well, so the AltGr row proves that alt_gr wins: KeyQ must give '@',
  // not the 17 of Ctrl+Q.
  const HeldModifiers alt_gr{.ctrl = true, .alt = true, .alt_gr = true};
  // The leading 0 is what tells some rows apart: Ctrl+Q is {17} while Alt+W is {0, 17}, and Ctrl+Y
  // is {25} while Alt+P is {0, 25}.
  const std::vector<Case> cases = {
      {"a letter as typed", "KeyA", none, "a", {'a'}},
      {"the layout's character", "Digit1", shift, "!", {'!'}},
      {"a modifier's own press", "ShiftLeft", shift, "Shift", {}},
      {"a key's name is no text", "CapsLock", none, "CapsLock", {}},
      {"a character outside ASCII", "KeyE", none, "\xC3\xA9", {}},
      {"keypad digit with NumLock", "Numpad1", num_lock, "1", {'1'}},
      {"keypad digit without NumLock is End", "Numpad1", none, "End", {0, 79}},
      {"keypad plus, once", "NumpadAdd", none, "+", {'+'}},
      {"an arrow", "ArrowUp", none, "ArrowUp", {0, 72}},
      {"Alt+X", "KeyX", alt, "x", {0, 45}},
      {"Ctrl+C", "KeyC", ctrl, "c", {3}},
      {"Ctrl+Z, undo", "KeyZ", ctrl, "z", {26}},
      {"Ctrl+Y, redo", "KeyY", ctrl, "y", {25}},
      {"Ctrl+Q, leave", "KeyQ", ctrl, "q", {17}},
      {"arrow down", "ArrowDown", none, "ArrowDown", {0, 80}},
      {"arrow left", "ArrowLeft", none, "ArrowLeft", {0, 75}},
      {"arrow right", "ArrowRight", none, "ArrowRight", {0, 77}},
      {"Alt+W, 17 as a second code", "KeyW", alt, "w", {0, 17}},
      {"Alt+P, 25 as a second code", "KeyP", alt, "p", {0, 25}},
      {"Ctrl with a key of no row", "Comma", ctrl, ",", {}},
      {"AltGr types its character", "KeyQ", alt_gr, "@", {'@'}},
      {"F11", "F11", none, "F11", {}, true},
      {"Alt+Enter", "Enter", alt, "Enter", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A name without a row, such as Comma or ShiftLeft, goes on as usage 0, so the result then
    // rests on the modifiers and the text.
    const KeyResult result = key_press_with_character(key_usage_named(c.code), c.held, c.typed);
    EXPECT_EQ(result.codes, c.codes);
    EXPECT_EQ(result.toggle_fullscreen, c.toggle_fullscreen);
  }
}

}  // namespace
