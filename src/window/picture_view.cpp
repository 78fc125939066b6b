// Painting the screen into a surface, zoomed by nearest neighbour: surface
// column X of the picture shows screen column X * width / picture width.
// Only the areas a frame names are painted, and only those reach the window.
#include "window/picture_view.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

namespace {

// The first surface column (or row) that shows screen column `screen_px`
// in a picture `shown_px` wide of a screen `screen_w_px` wide.
int first_shown_at(int screen_px, int shown_px, int screen_w_px) {
  return static_cast<int>((static_cast<std::int64_t>(screen_px) * shown_px + screen_w_px - 1) / screen_w_px);
}

std::uint32_t argb_of(const Rgb& colour) {
  return 0xFF000000U | (static_cast<std::uint32_t>(colour.r) << 16U) | (static_cast<std::uint32_t>(colour.g) << 8U) |
         colour.b;
}

}  // namespace

PictureView::PictureView(const Palette& palette) {
  std::transform(palette.begin(), palette.end(), argb_palette_.begin(), argb_of);
}

std::vector<SDL_Rect> PictureView::paint(const Frame& frame, SDL_Surface* surface) {
  const PixelRect whole{0, 0, frame.width_px - 1, frame.height_px - 1};
  if (frame.width_px != width_px_ || frame.height_px != height_px_) {
    width_px_ = frame.width_px;
    height_px_ = frame.height_px;
    pixels_.assign(static_cast<std::size_t>(width_px_) * static_cast<std::size_t>(height_px_), 0);
    take(frame, whole);
    paint_all(surface);
    return {SDL_Rect{0, 0, surface->w, surface->h}};
  }
  std::vector<SDL_Rect> painted;
  for (const PixelRect& area : frame.changed) {
    take(frame, area);
    const SDL_Rect rect = paint_area(area, surface);
    if (rect.w > 0 && rect.h > 0) painted.push_back(rect);
  }
  return painted;
}

void PictureView::take(const Frame& frame, const PixelRect& area) {
  const auto width = static_cast<std::size_t>(width_px_);
  const auto run = static_cast<std::size_t>(area.right_px) - static_cast<std::size_t>(area.left_px) + 1;
  for (int y = area.top_px; y <= area.bottom_px; ++y) {
    const std::size_t start = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(area.left_px);
    std::copy_n(frame.pixels.subspan(start, run).begin(), run, pixels_.begin() + static_cast<std::ptrdiff_t>(start));
  }
}

void PictureView::paint_all(SDL_Surface* surface) {
  const SDL_Rect picture = picture_rect(surface->w, surface->h);
  if (picture.w != surface->w || picture.h != surface->h) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  if (has_picture()) paint_area(PixelRect{0, 0, width_px_ - 1, height_px_ - 1}, surface);
}

SDL_Rect PictureView::paint_area(const PixelRect& area, SDL_Surface* surface) {
  const SDL_Rect picture = picture_rect(surface->w, surface->h);
  const int left = picture.x + first_shown_at(area.left_px, picture.w, width_px_);
  const int right = picture.x + first_shown_at(area.right_px + 1, picture.w, width_px_);   // exclusive
  const int top = picture.y + first_shown_at(area.top_px, picture.h, height_px_);
  const int bottom = picture.y + first_shown_at(area.bottom_px + 1, picture.h, height_px_);
  const SDL_Rect painted{left, top, right - left, bottom - top};
  if (painted.w <= 0 || painted.h <= 0) return painted;
  row_argb_.resize(static_cast<std::size_t>(painted.w));
  screen_columns_.resize(static_cast<std::size_t>(painted.w));
  for (int x = left; x < right; ++x) {
    screen_columns_[static_cast<std::size_t>(x - left)] =
        static_cast<std::size_t>(static_cast<std::int64_t>(x - picture.x) * width_px_ / picture.w);
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return SDL_Rect{};
  const auto pitch = static_cast<std::size_t>(surface->pitch);
  const std::span<std::uint8_t> target(static_cast<std::uint8_t*>(surface->pixels),
                                       pitch * static_cast<std::size_t>(surface->h));
  const std::uint32_t surface_format = surface->format->format;
  std::size_t built_screen_y = SIZE_MAX;   // the screen row that row_argb_ holds
  for (int y = top; y < bottom; ++y) {
    const auto screen_y = static_cast<std::size_t>(static_cast<std::int64_t>(y - picture.y) * height_px_ / picture.h);
    if (screen_y != built_screen_y) {
      const std::uint8_t* screen_row = pixels_.data() + screen_y * static_cast<std::size_t>(width_px_);
      std::transform(screen_columns_.begin(), screen_columns_.end(), row_argb_.begin(),
                     [&](std::size_t screen_x) { return argb_palette_.at(screen_row[screen_x] & 15U); });
      built_screen_y = screen_y;
    }
    std::uint8_t* row = target.subspan(static_cast<std::size_t>(y) * pitch).data() +
                        static_cast<std::size_t>(left) * surface->format->BytesPerPixel;
    if (surface_format == SDL_PIXELFORMAT_ARGB8888 || surface_format == SDL_PIXELFORMAT_RGB888) {
      std::memcpy(row, row_argb_.data(), row_argb_.size() * sizeof(std::uint32_t));
    } else {
      SDL_ConvertPixels(painted.w, 1, SDL_PIXELFORMAT_ARGB8888, row_argb_.data(), painted.w * 4, surface_format, row,
                        surface->pitch);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return painted;
}

SDL_Point fitted_size(int room_w_px, int room_h_px, int picture_w_px, int picture_h_px) {
  const int zoom = std::min(room_w_px / picture_w_px, room_h_px / picture_h_px);
  if (zoom >= 1) return SDL_Point{picture_w_px * zoom, picture_h_px * zoom};
  if (room_w_px * picture_h_px <= room_h_px * picture_w_px) {
    return SDL_Point{room_w_px, room_w_px * picture_h_px / picture_w_px};
  }
  return SDL_Point{room_h_px * picture_w_px / picture_h_px, room_h_px};
}

SDL_Rect PictureView::picture_rect(int surface_w_px, int surface_h_px) const {
  if (!has_picture()) return SDL_Rect{0, 0, 0, 0};
  const SDL_Point size = fitted_size(surface_w_px, surface_h_px, width_px_, height_px_);
  return SDL_Rect{(surface_w_px - size.x) / 2, (surface_h_px - size.y) / 2, size.x, size.y};
}

std::optional<std::array<int, 2>> PictureView::screen_pixel_at(int x_px, int y_px, int surface_w_px,
                                                               int surface_h_px) const {
  const SDL_Rect picture = picture_rect(surface_w_px, surface_h_px);
  if (picture.w <= 0 || picture.h <= 0) return std::nullopt;
  if (x_px < picture.x || y_px < picture.y || x_px >= picture.x + picture.w || y_px >= picture.y + picture.h) {
    return std::nullopt;
  }
  return std::array<int, 2>{
      static_cast<int>(static_cast<std::int64_t>(x_px - picture.x) * width_px_ / picture.w),
      static_cast<int>(static_cast<std::int64_t>(y_px - picture.y) * height_px_ / picture.h)};
}
