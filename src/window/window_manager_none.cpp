// Without X11 every video driver SDL has comes with a desktop that manages
// its windows (window_manager.h).
#include "window/window_manager.h"

bool window_manager_runs(SDL_Window* /*window*/) { return true; }
