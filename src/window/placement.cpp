// The window's size and place on the screen (placement.h).
#include "window/placement.h"

#include <algorithm>

#include "window/window_manager.h"

namespace {

// The free room of the window's screen: the desktop less the panels.
SDL_Rect usable_bounds(SDL_Window* window, int width_px, int height_px) {
  SDL_Rect usable{0, 0, width_px, height_px};
  if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &usable) != 0) {
    usable = SDL_Rect{0, 0, width_px, height_px};
  }
  return usable;
}

}  // namespace

// The window manager's frame is not known before the window is shown, so
// only the screen's free room counts here.
std::string scale_refusal(SDL_Window* window, const BackendSettings& settings) {
  if (settings.scale <= 0) return {};
  const int width_px = settings.picture_w_px;
  const int height_px = settings.picture_h_px;
  const SDL_Rect usable = usable_bounds(window, width_px, height_px);
  const int largest = std::min(usable.w / width_px, usable.h / height_px);
  if (settings.scale <= largest) return {};
  const std::string scale = std::to_string(settings.scale);
  std::string refusal = "--scale=" + scale + " needs " + std::to_string(width_px * settings.scale) + "x" +
                        std::to_string(height_px * settings.scale) + " pixels, and the screen has " +
                        std::to_string(usable.w) + "x" + std::to_string(usable.h) + " free; ";
  if (largest >= 1) {
    return refusal + "the largest that fits is --scale=" + std::to_string(largest) +
           ", which leaving --scale out also picks";
  }
  return refusal + "no zoom fits, and leaving --scale out gives a smaller window that does";
}

WindowPlacement::WindowPlacement(const BackendSettings& settings)
    : scale_(settings.scale),
      zoom_rule_(windowed_zoom_rule(settings)),
      picture_w_px_(settings.picture_w_px), picture_h_px_(settings.picture_h_px) {}

void WindowPlacement::show(SDL_Window* window, int width_px, int height_px) {
  const int zoom = std::max(scale_, 1);
  SDL_SetWindowSize(window, width_px * zoom, height_px * zoom);
  SDL_ShowWindow(window);
  shown_ = true;
  shown_ms_ = SDL_GetTicks64();
  place(window);
}

// The window takes the zoom asked for, or else the largest whole zoom (any
// zoom, with --scale=fit) whose window and frame fit the screen's free room;
// where even the picture's own size does not fit, the window is as large as
// fits, and the picture is shrunk into it. It is centred in the free room. The window manager's frame
// is known only some time after the window is shown (all 0 without a window
// manager), so this runs again at the first window event that knows it, in
// the first second: later, the user may have moved the window. Without a
// window manager no frame comes, and the first place is the last.
void WindowPlacement::place(SDL_Window* window) {
  constexpr std::uint64_t frame_wait_ms = 1000;
  if (!shown_ || placed_in_frame_) return;
  if (SDL_GetTicks64() - shown_ms_ > frame_wait_ms) {
    placed_in_frame_ = true;
    return;
  }
  int top_px = 0;
  int left_px = 0;
  int bottom_px = 0;
  int right_px = 0;
  if (SDL_GetWindowBordersSize(window, &top_px, &left_px, &bottom_px, &right_px) != 0) {
    top_px = left_px = bottom_px = right_px = 0;
  }
  placed_in_frame_ = top_px > 0 || left_px > 0 || bottom_px > 0 || right_px > 0 || !window_manager_runs(window);
  const SDL_Rect usable = usable_bounds(window, picture_w_px_, picture_h_px_);
  const int room_w_px = std::max(usable.w - left_px - right_px, 1);
  const int room_h_px = std::max(usable.h - top_px - bottom_px, 1);
  int window_w_px = picture_w_px_ * std::max(scale_, 1);
  int window_h_px = picture_h_px_ * std::max(scale_, 1);
  if (scale_ <= 0) {
    const SDL_Point fitted = fitted_size(room_w_px, room_h_px, picture_w_px_, picture_h_px_, zoom_rule_);
    window_w_px = std::max(fitted.x, 1);
    window_h_px = std::max(fitted.y, 1);
    SDL_SetWindowSize(window, window_w_px, window_h_px);
  }
  SDL_SetWindowPosition(window, usable.x + left_px + std::max((room_w_px - window_w_px) / 2, 0),
                        usable.y + top_px + std::max((room_h_px - window_h_px) / 2, 0));
}
