// Whether a window manager runs on the window's display: one that acts on
// SDL's request for full screen. On X11 (window_system_x11.cpp) a kiosk may
// run the X server with no window manager at all; builds without X11
// (window_system_none.cpp) take the desktop's for granted.
#pragma once

#include <SDL.h>

[[nodiscard]] bool window_manager_runs(SDL_Window* window);
