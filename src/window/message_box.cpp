// The message box of a failure, shown after the window has closed: the
// window module's second entry point (backend/window_module.h). Its lines are
// broken to fit a small screen (message_lines.h).
#include <SDL.h>

#include <string>

#include "backend/window_module.h"
#include "window/message_lines.h"
#include "window/message_text_width.h"
#include "window/video_driver.h"

extern "C" bool morvilka_show_message_box(const std::string* title, const std::string* text, std::string* error) {
  if (!display_named()) {
    *error = no_display_found();
    return false;
  }
  choose_video_driver();
  const std::string lines = broken_to_fit(*text, box_line_max_px, box_line_width());
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title->c_str(), lines.c_str(), nullptr) != 0) {
    *error = SDL_GetError();
    return false;
  }
  return true;
}
