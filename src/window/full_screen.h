// Full screen and back (F11, Alt+Enter). Where a window manager runs, SDL asks
// it for full screen and it puts the window back on leaving. Without one (a
// kiosk's bare X server) nobody would act on that request, so the window
// itself covers its display, and on leaving it takes back the size and the
// place it had. Start at FullScreen::toggle.
#pragma once

#include <SDL.h>

class FullScreen {
 public:
  // Enters full screen or leaves it; the window's size changes, and the
  // window events that say so follow.
  void toggle(SDL_Window* window);
  [[nodiscard]] bool active(SDL_Window* window) const;

 private:
  bool covering_ = false;   // full screen by covering the display, without a window manager
  SDL_Rect windowed_{};     // the window's place and size before it covered the display
};
