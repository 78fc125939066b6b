// The message boxes: a failure, shown after the window has closed, and a
// question with two buttons, Enter and Esc (backend/window_module.h). Their
// lines are broken to fit a small screen (message_lines.h).
#include <SDL.h>

#include <array>
#include <string>

#include "backend/window_module.h"
#include "window/message_lines.h"
#include "window/message_text_width.h"
#include "window/video_driver.h"

// Both functions take one path: without a named display they fail early, else they set the driver
// hints, break the text and block in SDL until the box closes. False comes with a reason in
// `error`, which success leaves untouched.
extern "C" bool morvilka_show_message_box(const std::string* title, const std::string* text, std::string* error) {
  if (!display_named()) {
    *error = no_display_found();
    return false;
  }
  choose_video_driver();
  // Where the width is only estimated, at 10 pixels a character, 560 pixels hold 56 characters a
  // line.
  const std::string lines = broken_to_fit(*text, box_line_max_px, box_line_width());
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title->c_str(), lines.c_str(), nullptr) != 0) {
    *error = SDL_GetError();
    return false;
  }
  return true;
}

extern "C" bool morvilka_ask_in_message_box(const DesktopQuestion* question, bool* enter, std::string* error) {
  if (!display_named()) {
    *error = no_display_found();
    return false;
  }
  choose_video_driver();
  constexpr int enter_id = 1;
  constexpr int esc_id = 0;
  const std::string lines = broken_to_fit(question->text, box_line_max_px, box_line_width());
  // The entries only point into the strings of `question`, which must outlive the call that shows
  // the box.
  const std::array<SDL_MessageBoxButtonData, 2> buttons = {{
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, esc_id, question->esc_label.c_str()},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, enter_id, question->enter_label.c_str()},
  }};
  const SDL_MessageBoxData box = {SDL_MESSAGEBOX_WARNING,        nullptr, question->title.c_str(), lines.c_str(),
                                  static_cast<int>(buttons.size()), buttons.data(), nullptr};
  // Only `enter_id` counts as Enter, so a box closed without a button, for which SDL may report
  // -1, gives false. On failure `*enter` is not written.
  int pressed = esc_id;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) {
    *error = SDL_GetError();
    return false;
  }
  *enter = pressed == enter_id;
  return true;
}
