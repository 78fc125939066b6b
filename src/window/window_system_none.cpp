// What the window needs of the window system beyond SDL, in builds without
// X11: there is no display to watch, and the event pump lets SDL wait
// (display_watch.h); every video driver SDL has there comes with a desktop
// that manages its windows (window_manager.h).
#include "window/display_watch.h"
#include "window/window_manager.h"

void watch_display(SDL_Window* /*window*/) {}

bool display_lost() { return false; }

void take_window_system_message(const SDL_Event& /*event*/) {}

int x11_connection_fd(SDL_Window* /*window*/) { return -1; }

bool window_manager_runs(SDL_Window* /*window*/) { return true; }
