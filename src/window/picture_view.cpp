// Painting the screen into a surface. Each surface column (or row) of the
// picture shows a few screen columns, its tap: at a whole zoom surface column
// X shows screen column X * width / picture width; zoomed up by any other
// factor it mixes the two screen columns around its centre; shrunk, it shows
// the most lit of the screen columns it covers. Only the areas a frame names
// are painted, and only those reach the window.
#include "window/picture_view.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

namespace {

// The first surface column (or row) that shows screen column `screen_px`
// in a picture `shown_px` wide of a screen `screen_w_px` wide.
int first_shown_at(int screen_px, int shown_px, int screen_w_px) {
  // Rounds screen_px * shown_px / screen_w_px up, in 64 bits so that the product cannot overflow.
  // With 3 screen columns shown in 5, screen column 1 starts at surface column 2. Given one past
  // the last screen column, it yields the end of a span.
  return static_cast<int>((static_cast<std::int64_t>(screen_px) * shown_px + screen_w_px - 1) / screen_w_px);
}

std::uint32_t argb_of(const Rgb& colour) {
  return 0xFF000000U | (static_cast<std::uint32_t>(colour.r) << 16U) | (static_cast<std::uint32_t>(colour.g) << 8U) |
         colour.b;
}

// By luma, then by colour number, so that no two colours rank alike.
std::uint32_t lit_rank_of(const Rgb& colour, std::size_t colour_number) {
  // Multiplying the luma by colour_count leaves room for the colour number below it, so the number
  // decides only between equal lumas, and the higher one wins.
  return (299U * colour.r + 587U * colour.g + 114U * colour.b) * colour_count + static_cast<std::uint32_t>(colour_number);
}

// One channel (at bit `shift`) of four pixels mixed, each weight of 256.
std::uint32_t mixed_channel(const std::array<std::uint32_t, 4>& argb, std::uint32_t weight_right,
                            std::uint32_t weight_down, unsigned shift) {
  // The four pixels are top left, top right, bottom left and bottom right.
  const auto channel = [&](std::size_t i) { return (argb.at(i) >> shift) & 0xFFU; };
  const std::uint32_t top = channel(0) * (256U - weight_right) + channel(1) * weight_right;
  const std::uint32_t bottom = channel(2) * (256U - weight_right) + channel(3) * weight_right;
  // The two weightings scale the channel by 256 * 256, so the shift by 16 brings it back to
  // 0..255, and 32768 is the half that rounds to nearest. A left 0 and a right 255 with
  // weight_right 128 give 128.
  return ((top * (256U - weight_down) + bottom * weight_down + 32768U) >> 16U) << shift;
}

}  // namespace

PictureView::PictureView(const Palette& palette) {
  std::transform(palette.begin(), palette.end(), argb_palette_.begin(), argb_of);
  for (std::size_t i = 0; i < colour_count; ++i) lit_rank_.at(i) = lit_rank_of(palette.at(i), i);
}

// Keeps its own copy of the screen, so that later repaints can read pixels outside the changed
// areas. A new frame size repaints everything and ignores the list of changes. A new surface size
// alone is not noticed here: that takes paint_all. The rectangles returned are in surface pixels.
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
  // An area's edge may be mixed with pixels that a later area has yet to update. That is put right
  // when the later area is painted, because shown_span takes in every surface column that its
  // pixels touch.
  for (const PixelRect& area : frame.changed) {
    take(frame, area);
    const SDL_Rect rect = paint_area(area, surface);
    if (rect.w > 0 && rect.h > 0) painted.push_back(rect);
  }
  return painted;
}

void PictureView::take(const Frame& frame, const PixelRect& area) {
  const auto width = static_cast<std::size_t>(width_px_);
  // Both edges belong to the area, so left 8 and right 15 make a run of 8. The area must lie
  // inside the screen, since the frame and the copy are indexed by the same offset with no check.
  const auto run = static_cast<std::size_t>(area.right_px) - static_cast<std::size_t>(area.left_px) + 1;
  for (int y = area.top_px; y <= area.bottom_px; ++y) {
    const std::size_t start = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(area.left_px);
    std::copy_n(frame.pixels.subspan(start, run).begin(), run, pixels_.begin() + static_cast<std::ptrdiff_t>(start));
  }
}

void PictureView::paint_all(SDL_Surface* surface) {
  const SDL_Rect picture = picture_rect(surface->w, surface->h);
  // The black fill makes the bars around the picture, and blanks the whole surface while there is
  // no picture. It must come before the picture, which it would otherwise wipe out.
  if (picture.w != surface->w || picture.h != surface->h) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  if (has_picture()) paint_area(PixelRect{0, 0, width_px_ - 1, height_px_ - 1}, surface);
}

PictureView::Resampling PictureView::resampling_for(const SDL_Rect& picture) const {
  // Both directions must have the same whole factor. A 640x400 screen shown at 1280x800 repeats
  // pixels, at 1000x625 it is smoothed, and at 500x312 it keeps lines. The screen size must not be
  // zero here; paint_area has ruled that out through picture_rect.
  const bool whole_zoom = picture.w % width_px_ == 0 && picture.h % height_px_ == 0 &&
                          picture.w / width_px_ == picture.h / height_px_;
  if (whole_zoom) return Resampling::repeat;
  return picture.w >= width_px_ && picture.h >= height_px_ ? Resampling::smooth : Resampling::keep_lines;
}

// The tap of surface column (or row) `shown` of a picture `shown_px` wide,
// of a screen `screen_px` wide.
PictureView::Tap PictureView::tap_at(Resampling resampling, int shown, int shown_px, int screen_px) {
  const std::int64_t at = shown;
  const std::int64_t shown_w = shown_px;
  const std::int64_t screen_w = screen_px;
  Tap tap;
  switch (resampling) {
    case Resampling::repeat:
      tap.first = tap.last = static_cast<std::size_t>(at * screen_w / shown_w);
      break;
    case Resampling::keep_lines:
      tap.first = static_cast<std::size_t>(at * screen_w / shown_w);
      // The end is rounded up, so a screen column that is partly covered counts too. With 640
      // screen columns shown in 400, surface column 1 covers 1.6 to 3.2 and its tap is 1 to 3.
      // Neighbouring taps may share a column, and no screen column is skipped.
      tap.last = static_cast<std::size_t>(((at + 1) * screen_w + shown_w - 1) / shown_w - 1);
      break;
    case Resampling::smooth: {
      // The column's centre in screen columns, in 256ths: (at + 1/2) * screen / shown - 1/2.
      const std::int64_t centre = std::max<std::int64_t>(((2 * at + 1) * screen_w - shown_w) * 256 / (2 * shown_w), 0);
      // With 640 screen columns shown in 960, surface column 1 has its centre at 128/256, so it
      // mixes screen columns 0 and 1 half and half. Column 0 would have its centre before the
      // screen and is held at 0.
      tap.first = static_cast<std::size_t>(centre / 256);
      // At the far edge there is no next column, so the last one is mixed with itself.
      tap.last = std::min(tap.first + 1, static_cast<std::size_t>(screen_px - 1));
      tap.weight_last = static_cast<std::uint32_t>(centre % 256);
      break;
    }
  }
  return tap;
}

// The surface columns (or rows) whose taps hold screen columns first_px to
// last_px, from the picture's edge: [begin, end).
std::array<int, 2> PictureView::shown_span(Resampling resampling, int first_px, int last_px, int shown_px,
                                           int screen_px) {
  // This is the inverse of tap_at and must change with it: a span too narrow leaves stale pixels
  // in the window, while one too wide only repaints a little more.
  switch (resampling) {
    case Resampling::repeat:
      return {first_shown_at(first_px, shown_px, screen_px), first_shown_at(last_px + 1, shown_px, screen_px)};
    case Resampling::keep_lines:
      // With 640 screen columns shown in 400, screen column 3 gives begin 1 and end 3: surface
      // columns 1 and 2, whose taps are 1 to 3 and 3 to 4.
      return {static_cast<int>(static_cast<std::int64_t>(first_px) * shown_px / screen_px),
              first_shown_at(last_px + 1, shown_px, screen_px)};
    case Resampling::smooth:
      // A column mixes the screen column before or after its centre's too.
      return {static_cast<int>(static_cast<std::int64_t>(std::max(first_px - 1, 0)) * shown_px / screen_px),
              std::min(first_shown_at(last_px + 2, shown_px, screen_px), shown_px)};
  }
  return {0, 0};
}

std::uint32_t PictureView::shown_argb(Resampling resampling, const Tap& column, const Tap& row) const {
  const auto width = static_cast<std::size_t>(width_px_);
  // The low four bits of a stored pixel choose its colour, which keeps the number within 0..15.
  const auto colour_at = [&](std::size_t y, std::size_t x) -> std::size_t { return pixels_[y * width + x] & 15U; };
  switch (resampling) {
    case Resampling::repeat:
      break;
    case Resampling::keep_lines: {
      // Ranks are distinct, so the result does not depend on the order of the search. A lit line
      // one pixel wide on a dark ground thus survives shrinking.
      std::size_t lit = colour_at(row.first, column.first);
      for (std::size_t y = row.first; y <= row.last; ++y) {
        for (std::size_t x = column.first; x <= column.last; ++x) {
          const std::size_t colour = colour_at(y, x);
          if (lit_rank_.at(colour) > lit_rank_.at(lit)) lit = colour;
        }
      }
      return argb_palette_.at(lit);
    }
    case Resampling::smooth: {
      const std::array<std::uint32_t, 4> corners = {
          argb_palette_.at(colour_at(row.first, column.first)), argb_palette_.at(colour_at(row.first, column.last)),
          argb_palette_.at(colour_at(row.last, column.first)), argb_palette_.at(colour_at(row.last, column.last))};
      return 0xFF000000U | mixed_channel(corners, column.weight_last, row.weight_last, 16U) |
             mixed_channel(corners, column.weight_last, row.weight_last, 8U) |
             mixed_channel(corners, column.weight_last, row.weight_last, 0U);
    }
  }
  return argb_palette_.at(colour_at(row.first, column.first));
}

// Works out the surface rectangle that the screen area touches, then builds each row of colours
// from the column taps and copies it to the surface. Spans and taps count from the picture's edge;
// the picture's own offset is added when the rectangle and the target line are formed.
SDL_Rect PictureView::paint_area(const PixelRect& area, SDL_Surface* surface) {
  const SDL_Rect picture = picture_rect(surface->w, surface->h);
  if (picture.w <= 0 || picture.h <= 0) return SDL_Rect{};
  const Resampling resampling = resampling_for(picture);
  const std::array<int, 2> columns = shown_span(resampling, area.left_px, area.right_px, picture.w, width_px_);
  const std::array<int, 2> rows = shown_span(resampling, area.top_px, area.bottom_px, picture.h, height_px_);
  const SDL_Rect painted{picture.x + columns[0], picture.y + rows[0], columns[1] - columns[0], rows[1] - rows[0]};
  if (painted.w <= 0 || painted.h <= 0) return painted;
  row_argb_.resize(static_cast<std::size_t>(painted.w));
  column_taps_.resize(static_cast<std::size_t>(painted.w));
  // The column taps are the same for every row of the area, so they are worked out once.
  for (int x = columns[0]; x < columns[1]; ++x) {
    column_taps_[static_cast<std::size_t>(x - columns[0])] = tap_at(resampling, x, picture.w, width_px_);
  }
  // A surface that needs locking has valid pixels only while locked, so this comes before `pixels`
  // is read. On failure the empty rectangle keeps paint from reporting an area that was not
  // painted.
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return SDL_Rect{};
  const auto pitch = static_cast<std::size_t>(surface->pitch);
  const std::span<std::uint8_t> target(static_cast<std::uint8_t*>(surface->pixels),
                                       pitch * static_cast<std::size_t>(surface->h));
  const std::uint32_t surface_format = surface->format->format;
  std::optional<Tap> built_row;   // the tap whose row row_argb_ holds
  for (int y = rows[0]; y < rows[1]; ++y) {
    const Tap row = tap_at(resampling, y, picture.h, height_px_);
    // Rows with the same tap look the same, so the built row is reused: at zoom 3 each one is
    // built once and copied to up to three surface rows. The weight is compared too, since
    // smoothed rows can share screen rows but mix them differently.
    if (!built_row || built_row->first != row.first || built_row->last != row.last ||
        built_row->weight_last != row.weight_last) {
      std::transform(column_taps_.begin(), column_taps_.end(), row_argb_.begin(),
                     [&](const Tap& column) { return shown_argb(resampling, column, row); });
      built_row = row;
    }
    std::uint8_t* line = target.subspan(static_cast<std::size_t>(picture.y + y) * pitch).data() +
                         static_cast<std::size_t>(painted.x) * surface->format->BytesPerPixel;
    // These two formats differ only in whether the top byte holds alpha, so the built row can be
    // copied as it is.
    if (surface_format == SDL_PIXELFORMAT_ARGB8888 || surface_format == SDL_PIXELFORMAT_RGB888) {
      std::memcpy(line, row_argb_.data(), row_argb_.size() * sizeof(std::uint32_t));
    } else {
      SDL_ConvertPixels(painted.w, 1, SDL_PIXELFORMAT_ARGB8888, row_argb_.data(), painted.w * 4, surface_format, line,
                        surface->pitch);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return painted;
}

// The picture's sides must be above zero, as they are divisors. A 640x400 picture in a room of
// 1920x1080 gets 1728x1080 at any zoom and 1280x800 at a whole zoom.
SDL_Point fitted_size(int room_w_px, int room_h_px, int picture_w_px, int picture_h_px, ZoomRule rule) {
  const std::int64_t room_w = room_w_px;
  const std::int64_t room_h = room_h_px;
  // The largest size with the picture's shape.
  const SDL_Point any_zoom = room_w * picture_h_px <= room_h * picture_w_px
                                 ? SDL_Point{room_w_px, static_cast<int>(room_w * picture_h_px / picture_w_px)}
                                 : SDL_Point{static_cast<int>(room_h * picture_w_px / picture_h_px), room_h_px};
  const int zoom = std::min(room_w_px / picture_w_px, room_h_px / picture_h_px);
  // The picture is larger than the room in some direction, so it is shrunk whatever the rule says.
  if (zoom < 1) return any_zoom;
  const SDL_Point whole_zoom{picture_w_px * zoom, picture_h_px * zoom};
  switch (rule) {
    case ZoomRule::whole:
      return whole_zoom;
    case ZoomRule::any:
      return any_zoom;
    case ZoomRule::full_screen: {
      const std::int64_t shown_area = static_cast<std::int64_t>(whole_zoom.x) * whole_zoom.y;
      // Whole zoom is kept when it fills at least three quarters of the room. In 1920x1080 the
      // 1280x800 picture fills about half, so any zoom is used; in 1400x900 it fills about 81% and
      // stays.
      return 4 * shown_area < 3 * room_w * room_h ? any_zoom : whole_zoom;
    }
  }
  return whole_zoom;
}

SDL_Rect PictureView::picture_rect(int surface_w_px, int surface_h_px) const {
  if (!has_picture()) return SDL_Rect{0, 0, 0, 0};
  const SDL_Point size = fitted_size(surface_w_px, surface_h_px, width_px_, height_px_, zoom_rule_);
  // Centres the picture; an odd pixel left over goes to the right or bottom bar.
  return SDL_Rect{(surface_w_px - size.x) / 2, (surface_h_px - size.y) / 2, size.x, size.y};
}

std::optional<std::array<int, 2>> PictureView::screen_pixel_at(int x_px, int y_px, int surface_w_px,
                                                               int surface_h_px) const {
  const SDL_Rect picture = picture_rect(surface_w_px, surface_h_px);
  if (picture.w <= 0 || picture.h <= 0) return std::nullopt;
  // The right and bottom edges are excluded, so the division below stays under the screen's width
  // and height. A point on the black bars has no screen pixel.
  if (x_px < picture.x || y_px < picture.y || x_px >= picture.x + picture.w || y_px >= picture.y + picture.h) {
    return std::nullopt;
  }
  // The same rounding down as the taps of a whole zoom, so there the pixel found is the one shown.
  // With a 640-wide screen shown 1728 wide from x 96, point 960 gives 864 * 640 / 1728 = 320.
  return std::array<int, 2>{
      static_cast<int>(static_cast<std::int64_t>(x_px - picture.x) * width_px_ / picture.w),
      static_cast<int>(static_cast<std::int64_t>(y_px - picture.y) * height_px_ / picture.h)};
}
