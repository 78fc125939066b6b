// SDL_Init and SDL_Quit (sdl_video.h).
#include "window/sdl_video.h"

#include "window/video_driver.h"

SdlVideo::SdlVideo() {
  // Our SIGINT/SIGTERM/SIGHUP handlers (os/signals.cpp) stay; SDL would make SIGINT and SIGTERM into SDL_QUIT.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // An editor waiting for keys should let the screen saver run.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // A 640x480 picture of 16 colours needs no GPU: the window's surface is
  // the display's own shared-memory image, which takes changed rectangles
  // alone, and no OpenGL library is loaded. The environment variable of the
  // same name still overrides the hint.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!display_named()) return;
  choose_video_driver();
  started_ = SDL_Init(SDL_INIT_VIDEO) == 0;
}

SdlVideo::~SdlVideo() {
  if (!abandoned_) SDL_Quit();   // also right after a failed SDL_Init
}
