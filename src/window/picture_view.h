// The screen as the window shows it: a copy of the colour numbers last shown,
// painted into an SDL surface (the window's own) zoomed and centred on black,
// and the way back from a point of the surface to a pixel of the screen.
// A whole zoom repeats each pixel; any other zoom up is smooth (linear); a
// picture shrunk below its own size shows each surface pixel as the most lit
// screen pixel it covers, so that no one-pixel line of the chart is lost.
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

// Which zooms a picture may take in a room: whole numbers only; any factor
// (--scale=fit); or, in full screen, whole numbers unless the largest whole
// zoom leaves more than a quarter of the screen empty.
enum class ZoomRule : std::uint8_t { whole, any, full_screen };

// The size a picture of picture_w_px x picture_h_px is shown at in a room of
// room_w_px x room_h_px: the largest zoom the rule allows that fits, or, where
// even zoom 1 does not, shrunk to fit; always keeping its aspect.
[[nodiscard]] SDL_Point fitted_size(int room_w_px, int room_h_px, int picture_w_px, int picture_h_px, ZoomRule rule);

class PictureView {
 public:
  explicit PictureView(const Palette& palette);

  // The surface is to be painted whole (paint_all) after a change.
  void set_zoom_rule(ZoomRule rule) { zoom_rule_ = rule; }

  // Takes the frame into the copy and paints what changed into `surface`;
  // returns the surface areas painted, for SDL_UpdateWindowSurfaceRects. A
  // frame of a new size is painted whole.
  std::vector<SDL_Rect> paint(const Frame& frame, SDL_Surface* surface);
  // Paints the whole surface from the copy: black around the picture.
  void paint_all(SDL_Surface* surface);

  // Where the picture lies in a surface of that size: fitted_size by the zoom
  // rule, centred.
  [[nodiscard]] SDL_Rect picture_rect(int surface_w_px, int surface_h_px) const;
  // The screen pixel shown at a surface point; nullopt outside the picture.
  [[nodiscard]] std::optional<std::array<int, 2>> screen_pixel_at(int x_px, int y_px, int surface_w_px,
                                                                  int surface_h_px) const;
  [[nodiscard]] bool has_picture() const { return width_px_ > 0; }

 private:
  void take(const Frame& frame, const PixelRect& area);
  SDL_Rect paint_area(const PixelRect& area, SDL_Surface* surface);

  // The screen pixels one surface column (or row) shows: first to last; a
  // smooth zoom mixes the two, `weight_last` of 256 from the last.
  struct Tap {
    std::size_t first = 0;
    std::size_t last = 0;
    std::uint32_t weight_last = 0;
  };
  enum class Resampling : std::uint8_t { repeat, smooth, keep_lines };
  [[nodiscard]] Resampling resampling_for(const SDL_Rect& picture) const;
  [[nodiscard]] static Tap tap_at(Resampling resampling, int shown, int shown_px, int screen_px);
  [[nodiscard]] static std::array<int, 2> shown_span(Resampling resampling, int first_px, int last_px, int shown_px,
                                                     int screen_px);
  [[nodiscard]] std::uint32_t shown_argb(Resampling resampling, const Tap& column, const Tap& row) const;

  std::array<std::uint32_t, colour_count> argb_palette_ = {};
  // How lit each colour number is: of the screen pixels a shrunk surface
  // pixel covers, it shows the most lit.
  std::array<std::uint32_t, colour_count> lit_rank_ = {};
  ZoomRule zoom_rule_ = ZoomRule::whole;
  int width_px_ = 0;
  int height_px_ = 0;
  std::vector<std::uint8_t> pixels_;     // colour numbers, row by row
  std::vector<std::uint32_t> row_argb_;  // one surface row being built
  std::vector<Tap> column_taps_;         // the screen columns each of its pixels shows
};
