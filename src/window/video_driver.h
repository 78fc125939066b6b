// Which display the window goes to: whether the environment names one, what
// to say when none answers, and the hints that pick SDL's video driver and
// the X screen. For the window (sdl_video.h) and the message box alike.
#pragma once

#include <string>

// Whether the environment names a display, or names the video driver itself.
[[nodiscard]] bool display_named();

// What to say when no display answers, naming where we looked.
[[nodiscard]] std::string no_display_found();

// Sets the hints that choose the video driver; before SDL_Init.
void choose_video_driver();
