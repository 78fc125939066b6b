// The window's key translation: SDL keyboard events in, getch codes out, in
// the order SDL delivers them (a key press, then the text it types, if any).
// The Alt, Ctrl and F-key codes are checked against the keyboard's rows of
// keys, an account independent of the table in backend/pc_keyboard.cpp.
#include "window/window_keys.h"

#include <SDL_keyboard.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One input to the translator. For press and repeat, scancode and modifiers count and text stays
// empty; for text, only the text string is read.
struct KeyEvent {
  enum class Kind { press, repeat, text };
  Kind kind = Kind::press;
  int scancode = SDL_SCANCODE_UNKNOWN;
  // Modifiers travel with the key event alone. text_input receives just the string, so whatever
  // Alt or Ctrl does to typed text has to come from the key_down before it.
  std::uint16_t modifiers = KMOD_NONE;
  // UTF-8 bytes, so one character may take several: "\xC3\xA9" is a single accented letter.
  std::string text;
};

// Takes modifiers as int because KMOD flags joined with | give an int; the cast is needed since
// brace initialization refuses an implicit narrowing to 16 bits.
KeyEvent press(SDL_Scancode scancode, int modifiers = KMOD_NONE) {
  return {KeyEvent::Kind::press, scancode, static_cast<std::uint16_t>(modifiers), ""};
}
// A key still held down. It reaches key_down just as a press does, with the repeat flag set, which
// is how holding F11 can be told from pressing it twice.
KeyEvent repeat(SDL_Scancode scancode, int modifiers = KMOD_NONE) {
  return {KeyEvent::Kind::repeat, scancode, static_cast<std::uint16_t>(modifiers), ""};
}
KeyEvent text(std::string typed) {
  return {KeyEvent::Kind::text, SDL_SCANCODE_UNKNOWN, KMOD_NONE, std::move(typed)};
}

// Everything a sequence of events produced, flattened: it doesn't record which event gave a code.
// Keypad plus followed by its text must total one '+', whichever of the two calls returns it.
struct Outcome {
  std::vector<int> codes;
  // A count and not a flag, so that a second toggle from a held key shows up as 2.
  int fullscreen_toggles = 0;
};

Outcome translate(const std::vector<KeyEvent>& events) {
  // One translator serves the whole sequence, because a key press can decide whether the text
  // after it counts: Alt+X followed by "x" gives 0 and 45 and no 'x'. A new one per call keeps
  // cases from affecting each other.
  KeyTranslator translator;
  Outcome outcome;
  for (const KeyEvent& event : events) {
    std::vector<int> codes;
    if (event.kind == KeyEvent::Kind::text) {
      codes = translator.text_input(event.text);
    } else {
      KeyResult result =
          translator.key_down(event.scancode, event.modifiers, event.kind == KeyEvent::Kind::repeat);
      codes = result.codes;
      outcome.fullscreen_toggles += result.toggle_fullscreen ? 1 : 0;
    }
    // Appending keeps delivery order, and an extended key adds two entries: Up, then 5 with its
    // text, gives 0, 72, '5'.
    outcome.codes.insert(outcome.codes.end(), codes.begin(), codes.end());
  }
  return outcome;
}

// A row that leaves out fullscreen_toggles still checks something: the default 0 asserts that its
// events toggle nothing.
struct Case {
  const char* name = "";
  std::vector<KeyEvent> events;
  std::vector<int> codes;
  int fullscreen_toggles = 0;
};

TEST(WindowKeys, EventsGiveTheCodesOfADosKeyboard) {
  // In the mixed text row the literal is split before "b" because a hex escape takes in every hex
  // digit that follows, and b is one.
  const std::vector<Case> cases = {
      {"digit", {press(SDL_SCANCODE_5), text("5")}, {'5'}},
      {"plus is Shift and =", {press(SDL_SCANCODE_EQUALS, KMOD_LSHIFT), text("+")}, {'+'}},
      {"minus", {press(SDL_SCANCODE_MINUS), text("-")}, {'-'}},
      {"space", {press(SDL_SCANCODE_SPACE), text(" ")}, {' '}},
      {"another layout types what its key shows", {press(SDL_SCANCODE_1), text("&")}, {'&'}},
      {"AltGr types its character", {press(SDL_SCANCODE_Q, KMOD_RALT), text("@")}, {'@'}},
      {"AltGr as Windows reports it", {press(SDL_SCANCODE_Q, KMOD_LCTRL | KMOD_RALT), text("@")}, {'@'}},
      {"character outside ASCII", {press(SDL_SCANCODE_E), text("\xC3\xA9")}, {}},
      {"only the ASCII of mixed text", {text("a\xE2\x82\xAC" "b")}, {'a', 'b'}},
      {"keypad plus once, not again from its text", {press(SDL_SCANCODE_KP_PLUS), text("+")}, {'+'}},
      {"keypad minus", {press(SDL_SCANCODE_KP_MINUS), text("-")}, {'-'}},
      {"keypad digit with NumLock", {press(SDL_SCANCODE_KP_1, KMOD_NUM), text("1")}, {'1'}},
      {"keypad digit without NumLock is End", {press(SDL_SCANCODE_KP_1)}, {0, 79}},
      {"Shift turns the keypad to digits", {press(SDL_SCANCODE_KP_1, KMOD_LSHIFT), text("1")}, {'1'}},
      {"Shift with NumLock turns it back", {press(SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_RSHIFT)}, {0, 72}},
      {"keypad 0 and . without NumLock", {press(SDL_SCANCODE_KP_0), press(SDL_SCANCODE_KP_PERIOD)}, {0, 82, 0, 83}},
      {"keypad 5 without NumLock", {press(SDL_SCANCODE_KP_5)}, {}},
      {"Esc", {press(SDL_SCANCODE_ESCAPE)}, {27}},
      {"Enter and keypad Enter", {press(SDL_SCANCODE_RETURN), press(SDL_SCANCODE_KP_ENTER)}, {13, 13}},
      {"Backspace and Tab", {press(SDL_SCANCODE_BACKSPACE), press(SDL_SCANCODE_TAB)}, {8, 9}},
      {"arrows", {press(SDL_SCANCODE_UP), press(SDL_SCANCODE_DOWN), press(SDL_SCANCODE_LEFT),
                  press(SDL_SCANCODE_RIGHT)}, {0, 72, 0, 80, 0, 75, 0, 77}},
      {"Home End PgUp PgDn Ins Del",
       {press(SDL_SCANCODE_HOME), press(SDL_SCANCODE_END), press(SDL_SCANCODE_PAGEUP),
        press(SDL_SCANCODE_PAGEDOWN), press(SDL_SCANCODE_INSERT), press(SDL_SCANCODE_DELETE)},
       {0, 71, 0, 79, 0, 73, 0, 81, 0, 82, 0, 83}},
      {"F12", {press(SDL_SCANCODE_F12)}, {0, 134}},
      {"Shift leaves an arrow alone", {press(SDL_SCANCODE_UP, KMOD_LSHIFT)}, {0, 72}},
      {"Ctrl+C is 3 and no break", {press(SDL_SCANCODE_C, KMOD_LCTRL)}, {3}},
      {"Ctrl+Shift+A", {press(SDL_SCANCODE_A, KMOD_RCTRL | KMOD_LSHIFT)}, {1}},
      {"Ctrl with a digit gives nothing, not its text", {press(SDL_SCANCODE_1, KMOD_LCTRL), text("1")}, {}},
      {"Alt+X exactly 0 and 45, not its text", {press(SDL_SCANCODE_X, KMOD_LALT), text("x")}, {0, 45}},
      {"Alt with a key of no code gives nothing", {press(SDL_SCANCODE_COMMA, KMOD_LALT), text(",")}, {}},
      {"a press without text does not eat the next key's text",
       {press(SDL_SCANCODE_UP), press(SDL_SCANCODE_5), text("5")}, {0, 72, '5'}},
      {"a held key repeats", {press(SDL_SCANCODE_3), text("3"), repeat(SDL_SCANCODE_3), text("3")}, {'3', '3'}},
      {"a held Alt key repeats", {press(SDL_SCANCODE_M, KMOD_LALT), repeat(SDL_SCANCODE_M, KMOD_LALT)},
       {0, 50, 0, 50}},
      {"F11 toggles full screen", {press(SDL_SCANCODE_F11)}, {}, 1},
      {"Alt+Enter toggles full screen", {press(SDL_SCANCODE_RETURN, KMOD_LALT)}, {}, 1},
      {"Alt+keypad Enter toggles full screen", {press(SDL_SCANCODE_KP_ENTER, KMOD_RALT)}, {}, 1},
      {"holding F11 toggles once", {press(SDL_SCANCODE_F11), repeat(SDL_SCANCODE_F11)}, {}, 1},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the trace names the row that failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = translate(c.events);
    EXPECT_EQ(outcome.codes, c.codes);
    EXPECT_EQ(outcome.fullscreen_toggles, c.fullscreen_toggles);
  }
}

// Alt+letter gives the BIOS scan code of the letter's key, numbered along the
// keyboard's rows; Ctrl+letter gives the letter's place in the alphabet.
TEST(WindowKeys, AltAndCtrlLettersFollowTheKeyboardRows) {
  struct Row {
    std::string letters;
    // Code of the row's leftmost letter; each letter to the right adds one.
    int first_scan_code = 0;
  };
  // The rows are not contiguous: they cover 16 to 25, 30 to 38 and 44 to 50, so each needs its own
  // start.
  const std::vector<Row> rows = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
  int letters_seen = 0;
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < row.letters.size(); ++i) {
      const char letter = row.letters[i];
      SCOPED_TRACE(std::string("letter ") + letter);
      // SDL numbers its letter scancodes alphabetically, unlike the BIOS codes, so the offset from
      // 'a' finds the key: q is SDL_SCANCODE_A + 16.
      const int scancode = SDL_SCANCODE_A + (letter - 'a');
      // For x, at index 1 of the row starting at 44, this expects 0 and 45. The text event is
      // there to prove it gets dropped. The parentheses around the vector stop the macro from
      // splitting it at its comma.
      EXPECT_EQ(translate({press(static_cast<SDL_Scancode>(scancode), KMOD_LALT), text({letter})}).codes,
                (std::vector<int>{0, row.first_scan_code + static_cast<int>(i)}));
      EXPECT_EQ(translate({press(static_cast<SDL_Scancode>(scancode), KMOD_LCTRL)}).codes,
                (std::vector<int>{letter - 'a' + 1}));
      ++letters_seen;
    }
  }
  // Guards the table above: 10 + 9 + 7 letters, so one lost from a row can't go untested
  // unnoticed.
  EXPECT_EQ(letters_seen, 26);
}

TEST(WindowKeys, AltDigitsAndFunctionKeysCountUp) {
  // The digit keys run 1..9 then 0, and so do their codes 120..129.
  const std::string digit_row = "1234567890";
  // SDL's digit scancodes also put 0 after 9, so one index serves both sides: index 0 is the 1 key
  // with code 120, index 9 the 0 key with code 129.
  for (std::size_t i = 0; i < digit_row.size(); ++i) {
    SCOPED_TRACE(std::string("Alt+") + digit_row[i]);
    const auto scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + static_cast<int>(i));
    EXPECT_EQ(translate({press(scancode, KMOD_LALT), text({digit_row[i]})}).codes,
              (std::vector<int>{0, 120 + static_cast<int>(i)}));
  }
  // Stops at F10 because the run of codes ends there, F1 giving 59 and F10 giving 68. F11 toggles
  // full screen and F12 gives 134, both checked in the table of cases.
  for (int f = 1; f <= 10; ++f) {
    SCOPED_TRACE(testing::Message() << "F" << f);
    const auto scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + f - 1);
    EXPECT_EQ(translate({press(scancode)}).codes, (std::vector<int>{0, 58 + f}));
  }
}

}  // namespace
