// Mouse presses and wheel notches in the window as the pointer inputs of the
// screen pixels they point at. Touch screens also send mouse presses; the
// touch events themselves are not taken.
#pragma once

#include <SDL.h>

#include <optional>
#include <vector>

#include "backend/backend.h"
#include "window/picture_view.h"

// What the window shows: the picture in the window's surface (null until fetched).
struct ShownPicture {
  SDL_Window* window = nullptr;
  const SDL_Surface* surface = nullptr;
  const PictureView* view = nullptr;
};

// The input of a press; nullopt outside the picture.
[[nodiscard]] std::optional<Input> press_input(const ShownPicture& shown, const SDL_MouseButtonEvent& press);

// One input per notch, at the pixel under the mouse.
[[nodiscard]] std::vector<Input> wheel_inputs(const ShownPicture& shown, const SDL_MouseWheelEvent& wheel);
