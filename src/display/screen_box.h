// A box drawn over the chart that asks a question or tells a message, for
// where the status (the window's title) cannot be seen: a title bar, the text
// broken between words to fit, and a row of buttons, each pressed by its keys
// or by the pointer. It waits for the answer and then puts back every pixel
// it covered. Start at ask_in_box.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct BoxButton {
  std::string label;            // as shown, with its keys: "Go on editing (N, Enter)"
  std::vector<int> key_codes;   // the key codes (of keys of one code) that press it
};

struct ScreenBox {
  std::string title;                // UTF-8, one line
  std::string text;                 // UTF-8; a newline starts a new line
  std::vector<BoxButton> buttons;   // in the order shown, left to right
};

// How the box was closed: by a button, or by any other key, which the caller
// then acts on as it sees fit (a key of two codes, 0 and then a scan code,
// comes as its scan code with `second_code`).
struct BoxAnswer {
  std::optional<std::size_t> button;   // the index in ScreenBox::buttons
  int key_code = 0;                    // without a button: the key that closed the box
  bool second_code = false;
};

// Draws `box` in the middle of the screen, reads inputs until a button is
// pressed (a left press on it, or one of its keys) or another key closes it,
// and restores the screen under it pixel for pixel. Pointer input outside
// the buttons, and word of the status coming into sight, leave it open. Text
// that the screen cannot hold is cut after the last line that fits.
BoxAnswer ask_in_box(const ScreenBox& box);
