// The screen as the window shows it: a copy of the colour numbers last shown,
// painted into an SDL surface (the window's own) zoomed and centred on black,
// and the way back from a point of the surface to a pixel of the screen.
// Nothing here needs a window; the unit test paints into a plain surface.
// Start at PictureView::paint.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "backend/backend.h"
#include "image/palette.h"

// The size a picture of picture_w_px x picture_h_px is shown at in a room of
// room_w_px x room_h_px: the largest whole-number zoom that fits, or, where
// even zoom 1 does not, shrunk to fit, keeping its aspect.
[[nodiscard]] SDL_Point fitted_size(int room_w_px, int room_h_px, int picture_w_px, int picture_h_px);

class PictureView {
 public:
  explicit PictureView(const Palette& palette);

  // Takes the frame into the copy and paints what changed into `surface`;
  // returns the surface areas painted, for SDL_UpdateWindowSurfaceRects. A
  // frame of a new size is painted whole.
  std::vector<SDL_Rect> paint(const Frame& frame, SDL_Surface* surface);
  // Paints the whole surface from the copy: black around the picture.
  void paint_all(SDL_Surface* surface);

  // Where the picture lies in a surface of that size: the largest whole-number
  // zoom that fits, centred; a surface smaller than the picture gets it
  // shrunk, keeping its aspect.
  [[nodiscard]] SDL_Rect picture_rect(int surface_w_px, int surface_h_px) const;
  // The screen pixel shown at a surface point; nullopt outside the picture.
  [[nodiscard]] std::optional<std::array<int, 2>> screen_pixel_at(int x_px, int y_px, int surface_w_px,
                                                                  int surface_h_px) const;
  [[nodiscard]] bool has_picture() const { return width_px_ > 0; }

 private:
  void take(const Frame& frame, const PixelRect& area);
  SDL_Rect paint_area(const PixelRect& area, SDL_Surface* surface);

  std::array<std::uint32_t, colour_count> argb_palette_ = {};
  int width_px_ = 0;
  int height_px_ = 0;
  std::vector<std::uint8_t> pixels_;     // colour numbers, row by row
  std::vector<std::uint32_t> row_argb_;  // one surface row being built
  std::vector<std::size_t> screen_columns_;   // the screen column of each of its pixels
};
