// The display watch of builds without X11 (display_watch.h): there is nothing
// to watch, and the event pump lets SDL wait.
#include "window/display_watch.h"

void watch_display(SDL_Window* /*window*/) {}

bool display_lost() { return false; }

void take_window_system_message(const SDL_Event& /*event*/) {}

int x11_connection_fd(SDL_Window* /*window*/) { return -1; }
