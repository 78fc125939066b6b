// The drawing operations on the pixel screen: lines, rectangles, circles,
// flood fill and single pixels on 640 columns of colour numbers 0..15, each
// clipped to the screen and marking the area it changed. The screen itself
// is in screen.cpp, text in console.cpp.
#include "graphics/graphics.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>


namespace {

bool on_screen(int x, int y) {
  return x >= 0 && x < Screen::width_px && y >= 0 && y < screen.height_px;
}

std::size_t index_of(int x, int y) {
  return static_cast<std::size_t>(y) * Screen::width_px + static_cast<std::size_t>(x);
}

void plot(int x, int y, int colour) {
  if (on_screen(x, y)) screen.pixels[index_of(x, y)] = static_cast<std::uint8_t>(colour & 15);
}

// A run of one row, clipped to the screen.
void plot_row(int x1, int x2, int y, int colour) {
  if (y < 0 || y >= screen.height_px) return;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, Screen::width_px - 1);
  if (x1 > x2) return;
  std::fill(screen.pixels.begin() + static_cast<std::ptrdiff_t>(index_of(x1, y)),
            screen.pixels.begin() + static_cast<std::ptrdiff_t>(index_of(x2, y)) + 1,
            static_cast<std::uint8_t>(colour & 15));
}

}  // namespace

void setcolor(int colour) { screen.draw_colour = colour & 15; }

void setfillstyle(int /*pattern*/, int colour) { screen.fill_colour = colour & 15; }

void putpixel(int x, int y, int colour) {
  plot(x, y, colour);
  screen.mark_dirty(x, y, x, y);
}

void line(int x1, int y1, int x2, int y2) {
  // Always walk the same way along the major axis, so that a reversed line
  // sets exactly the same pixels.
  const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
  if (steep ? y1 > y2 : x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int major_len = steep ? y2 - y1 : x2 - x1;
  const int minor_delta = steep ? x2 - x1 : y2 - y1;
  const int minor_step = minor_delta < 0 ? -1 : 1;
  const int minor_len = std::abs(minor_delta);
  int error = major_len / 2;
  int minor = steep ? x1 : y1;
  for (int i = 0; i <= major_len; ++i) {
    if (steep) {
      plot(minor, y1 + i, screen.draw_colour);
    } else {
      plot(x1 + i, minor, screen.draw_colour);
    }
    error -= minor_len;
    if (error < 0) {
      minor += minor_step;
      error += major_len;
    }
  }
  screen.mark_dirty(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

void rectangle(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left >= 0 && right < Screen::width_px && top >= 0 && bottom < screen.height_px) {
    // Wholly on the screen, as every marker is: nothing needs clipping.
    const auto colour = static_cast<std::uint8_t>(screen.draw_colour);
    const auto width_px = static_cast<std::size_t>(right - left);
    std::uint8_t* const top_row = screen.pixels.data() + index_of(left, top);
    std::uint8_t* const bottom_row = screen.pixels.data() + index_of(left, bottom);
    std::memset(top_row, colour, width_px + 1);
    std::memset(bottom_row, colour, width_px + 1);
    for (std::uint8_t* side = top_row + Screen::width_px; side < bottom_row; side += Screen::width_px) {
      side[0] = colour;
      side[width_px] = colour;
    }
  } else {
    plot_row(left, right, top, screen.draw_colour);
    plot_row(left, right, bottom, screen.draw_colour);
    for (int y = top + 1; y < bottom; ++y) {
      plot(left, y, screen.draw_colour);
      plot(right, y, screen.draw_colour);
    }
  }
  screen.mark_dirty(left, top, right, bottom);
}

namespace {

// Midpoint circle: one octant computed, mirrored into all eight by `plot_at`.
template <typename Plot>
void trace_circle(int cx, int cy, int radius, Plot plot_at) {
  int x = radius;
  int y = 0;
  int decision = 1 - radius;
  while (y <= x) {
    const std::pair<int, int> octants[] = {{x, y}, {y, x}, {-y, x}, {-x, y},
                                           {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
    for (const auto& [ox, oy] : octants) plot_at(cx + ox, cy + oy);
    ++y;
    if (decision < 0) {
      decision += 2 * y + 1;
    } else {
      --x;
      decision += 2 * (y - x) + 1;
    }
  }
}

}  // namespace

void circle(int cx, int cy, int radius) {
  const int colour = screen.draw_colour;
  if (radius >= 0 && cx - radius >= 0 && cx + radius < Screen::width_px && cy - radius >= 0 &&
      cy + radius < screen.height_px) {
    // Wholly on the screen, as the grid's circles are: no pixel needs clipping.
    std::uint8_t* const pixels = screen.pixels.data();
    const auto ink = static_cast<std::uint8_t>(colour);
    trace_circle(cx, cy, radius, [=](int x, int y) { pixels[index_of(x, y)] = ink; });
  } else {
    trace_circle(cx, cy, radius, [=](int x, int y) { plot(x, y, colour); });
  }
  screen.mark_dirty(cx - radius, cy - radius, cx + radius, cy + radius);
}

namespace {

// The seeds still to fill from. A marker's fill needs a handful, so they
// live on the stack; only a large region spills over to the heap.
class SeedStack {
 public:
  void push(int x, int y) {
    if (count_ < inline_seeds_.size()) {
      inline_seeds_[count_] = {x, y};
    } else {
      spilled_.emplace_back(x, y);
    }
    ++count_;
  }
  std::pair<int, int> pop() {
    --count_;
    if (count_ < inline_seeds_.size()) return inline_seeds_[count_];
    const std::pair<int, int> seed = spilled_.back();
    spilled_.pop_back();
    return seed;
  }
  [[nodiscard]] bool empty() const { return count_ == 0; }

 private:
  std::array<std::pair<int, int>, 32> inline_seeds_{};
  std::vector<std::pair<int, int>> spilled_;
  std::size_t count_ = 0;
};

// The scanline fill of floodfill from an open seed pixel. `open(i)` says
// whether the pixel at index i is still to fill and `paint(i)` fills it; the
// template makes one tight copy of the loops for each way of marking visits.
// Returns the bounds of the filled pixels: left, top, right, bottom.
template <typename Open, typename Paint>
std::array<int, 4> fill_scanlines(int seed_x, int seed_y, Open open, Paint paint) {
  const int height_px = screen.height_px;
  std::array<int, 4> bounds = {seed_x, seed_y, seed_x, seed_y};
  SeedStack seeds;
  seeds.push(seed_x, seed_y);
  while (!seeds.empty()) {
    const auto [x, y] = seeds.pop();
    const std::size_t row = index_of(0, y);
    if (!open(row + static_cast<std::size_t>(x))) continue;
    int run_left = x;
    int run_right = x;
    while (run_left > 0 && open(row + static_cast<std::size_t>(run_left - 1))) --run_left;
    while (run_right < Screen::width_px - 1 && open(row + static_cast<std::size_t>(run_right + 1))) ++run_right;
    for (int fx = run_left; fx <= run_right; ++fx) paint(row + static_cast<std::size_t>(fx));
    bounds[0] = std::min(bounds[0], run_left);
    bounds[1] = std::min(bounds[1], y);
    bounds[2] = std::max(bounds[2], run_right);
    bounds[3] = std::max(bounds[3], y);
    // One seed for each open stretch of the rows above and below the run.
    for (const int ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= height_px) continue;
      const std::size_t next_row = index_of(0, ny);
      int fx = run_left;
      while (fx <= run_right) {
        while (fx <= run_right && !open(next_row + static_cast<std::size_t>(fx))) ++fx;
        if (fx > run_right) break;
        seeds.push(fx, ny);
        while (fx <= run_right && open(next_row + static_cast<std::size_t>(fx))) ++fx;
      }
    }
  }
  return bounds;
}

}  // namespace

void floodfill(int seed_x, int seed_y, int border_colour) {
  border_colour &= 15;
  if (!on_screen(seed_x, seed_y) || screen.at(seed_x, seed_y) == border_colour) return;
  const auto border = static_cast<std::uint8_t>(border_colour);
  const auto fill = static_cast<std::uint8_t>(screen.fill_colour);
  std::uint8_t* const pixels = screen.pixels.data();
  std::array<int, 4> bounds{};
  if (fill == border) {
    // A filled pixel counts as visited when it takes the border colour.
    bounds = fill_scanlines(
        seed_x, seed_y, [=](std::size_t i) { return pixels[i] != border; },
        [=](std::size_t i) { pixels[i] = fill; });
  } else {
    // For any other fill colour the region is first marked with a value that
    // no colour number has, which closes it like the border, then coloured.
    constexpr std::uint8_t marked = 16;
    bounds = fill_scanlines(
        seed_x, seed_y, [=](std::size_t i) { return pixels[i] != border && pixels[i] != marked; },
        [=](std::size_t i) { pixels[i] = marked; });
    for (int y = bounds[1]; y <= bounds[3]; ++y) {
      std::uint8_t* const row = pixels + index_of(0, y);
      std::replace(row + bounds[0], row + bounds[2] + 1, marked, fill);
    }
  }
  screen.mark_dirty(bounds[0], bounds[1], bounds[2], bounds[3]);
}
