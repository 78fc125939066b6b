// SDL's lifetime in the window: SDL_Init and SDL_Quit of its video part,
// with the hints that must be set before SDL_Init, and the window handle.
#pragma once

#include <SDL.h>

#include <memory>

struct SdlWindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using WindowHandle = std::unique_ptr<SDL_Window, SdlWindowDeleter>;

class SdlVideo {
 public:
  // Starts SDL's video where the environment names a display (video_driver.h).
  SdlVideo();
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  SdlVideo(SdlVideo&&) = delete;
  SdlVideo& operator=(SdlVideo&&) = delete;
  ~SdlVideo();

  [[nodiscard]] bool started() const { return started_; }
  // After the display was lost, SDL_Quit would talk to a display that is gone.
  void abandon() { abandoned_ = true; }

 private:
  bool started_ = false;
  bool abandoned_ = false;
};
