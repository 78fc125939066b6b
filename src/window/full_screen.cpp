// Full screen with or without a window manager (full_screen.h).
#include "window/full_screen.h"

#include <algorithm>

#include "window/window_manager.h"

namespace {

bool full_screen_by_sdl(SDL_Window* window) {
  // SDL's desktop flag includes the bit of ordinary full screen, so a nonzero result covers both
  // kinds.
  return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

}  // namespace

void FullScreen::toggle(SDL_Window* window) {
  // Tested first, so that a covering window is undone by hand even if a window manager has started
  // since.
  if (covering_) {
    SDL_SetWindowSize(window, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window, windowed_.x, windowed_.y);
    covering_ = false;
    return;
  }
  const bool by_sdl = full_screen_by_sdl(window);
  if (by_sdl || window_manager_runs(window)) {
    SDL_SetWindowFullscreen(window, by_sdl ? 0U : static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
    return;
  }
  SDL_Rect display{};
  // A negative display index, SDL's error value, falls back to display 0. If the bounds cannot be
  // had, nothing has changed yet.
  if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &display) != 0) return;
  // Saved before the window moves; afterwards these calls could report the display's own place and
  // size.
  SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
  SDL_GetWindowSize(window, &windowed_.w, &windowed_.h);
  SDL_SetWindowPosition(window, display.x, display.y);
  SDL_SetWindowSize(window, display.w, display.h);
  SDL_RaiseWindow(window);
  covering_ = true;
}

bool FullScreen::active(SDL_Window* window) const { return covering_ || full_screen_by_sdl(window); }
