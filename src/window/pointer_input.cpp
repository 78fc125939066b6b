// Pointer input from SDL's mouse events (pointer_input.h).
#include "window/pointer_input.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

// The screen pixel shown at a point of the window (in SDL's window
// coordinates, which are points, not pixels, on HiDPI screens); nullopt
// outside the picture.
std::optional<std::array<int, 2>> screen_pixel_at(const ShownPicture& shown, int window_x, int window_y) {
  if (shown.surface == nullptr) return std::nullopt;
  int window_w = 0;
  int window_h = 0;
  SDL_GetWindowSize(shown.window, &window_w, &window_h);
  if (window_w <= 0 || window_h <= 0) return std::nullopt;
  const SDL_Surface& surface = *shown.surface;
  const auto surface_x = static_cast<int>(static_cast<std::int64_t>(window_x) * surface.w / window_w);
  const auto surface_y = static_cast<int>(static_cast<std::int64_t>(window_y) * surface.h / window_h);
  return shown.view->screen_pixel_at(surface_x, surface_y, surface.w, surface.h);
}

}  // namespace

std::optional<Input> press_input(const ShownPicture& shown, const SDL_MouseButtonEvent& press) {
  const std::optional<std::array<int, 2>> pixel = screen_pixel_at(shown, press.x, press.y);
  if (!pixel) return std::nullopt;
  const PointerKind kind = press.button == SDL_BUTTON_LEFT ? PointerKind::left_button : PointerKind::other_button;
  return Input::pointer_at(kind, (*pixel)[0], (*pixel)[1]);
}

// SDL counts notches away from the user as positive.
std::vector<Input> wheel_inputs(const ShownPicture& shown, const SDL_MouseWheelEvent& wheel) {
  int notches_away = wheel.y;
  if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches_away = -notches_away;
  const PointerKind kind = notches_away > 0 ? PointerKind::wheel_up : PointerKind::wheel_down;
  int mouse_x = 0;
  int mouse_y = 0;
  SDL_GetMouseState(&mouse_x, &mouse_y);
  const std::array<int, 2> pixel = screen_pixel_at(shown, mouse_x, mouse_y).value_or(std::array<int, 2>{0, 0});
  return std::vector<Input>(static_cast<std::size_t>(std::abs(notches_away)), Input::pointer_at(kind, pixel[0], pixel[1]));
}
