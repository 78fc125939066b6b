// Losing the display while the window is open: the X server gone, the
// connection killed, the window destroyed by another client. Any of these
// ends the editing like a close request, so the codes are saved, and from
// then on the backend makes no more calls on the window. On X11
// (window_system_x11.cpp) Xlib's fatal-error exit is replaced by a flag;
// builds without X11 (window_system_none.cpp) watch nothing, and there the
// X connection is not waited on directly either.
#pragma once

#include <SDL.h>

// Takes over the error handling of the window's X connection, if it has one.
void watch_display(SDL_Window* window);

// Whether the display was lost.
[[nodiscard]] bool display_lost();

// Looks at a window-system message (SDL_SYSWMEVENT), which lasts only until
// SDL reads the next event: one that says our window was destroyed from
// outside marks the display lost.
void take_window_system_message(const SDL_Event& event);

// The descriptor of the X server connection, to wait on; -1 when the window
// is not on X11.
[[nodiscard]] int x11_connection_fd(SDL_Window* window);
