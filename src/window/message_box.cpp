// The message box of a failure, shown after the window has closed: the
// window module's second entry point (backend/window_module.h).
#include <SDL.h>

#include <string>

#include "backend/window_module.h"
#include "window/video_driver.h"

extern "C" bool morvilka_show_message_box(const std::string* title, const std::string* text, std::string* error) {
  if (!display_named()) {
    *error = no_display_found();
    return false;
  }
  choose_video_driver();
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title->c_str(), text->c_str(), nullptr) != 0) {
    *error = SDL_GetError();
    return false;
  }
  return true;
}
