// The pixel screen and its drawing operations: lines, rectangles, circles,
// flood fill and single pixels on 640 columns of colour numbers 0..15, plus
// the mode switch and the keyboard, which go to the Backend. Start with
// Screen in graphics.h; text is in console.cpp.
#include "display/graphics.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "display/png_image.h"

// The one screen that the drawing calls here and the text console share: pixels, current colours,
// cursor, backend and dirty box. reset_screen must size the pixels before anything is drawn.
Screen screen;

// Grows the dirty box to the smallest one holding both areas: (10,10)-(20,20) joined with
// (100,5)-(100,5) gives (10,5)-(100,20). A right edge less than the left one means the box is
// empty, and then the new area replaces it. Coordinates may lie off the screen, since take_frame
// clips them.
void Screen::mark_dirty(int left, int top, int right, int bottom) {
  if (dirty_right_px < dirty_left_px) {
    dirty_left_px = left;
    dirty_top_px = top;
    dirty_right_px = right;
    dirty_bottom_px = bottom;
    return;
  }
  dirty_left_px = std::min(dirty_left_px, left);
  dirty_top_px = std::min(dirty_top_px, top);
  dirty_right_px = std::max(dirty_right_px, right);
  dirty_bottom_px = std::max(dirty_bottom_px, bottom);
}

// Hands out the picture with the box changed since the last call, then empties the box. An empty
// box stays empty through the clipping, because its right edge of -1 is below the left edge of 0.
Frame Screen::take_frame() {
  Frame frame{pixels, width_px, height_px,
              std::max(dirty_left_px, 0), std::max(dirty_top_px, 0),
              std::min(dirty_right_px, width_px - 1), std::min(dirty_bottom_px, height_px - 1)};
  dirty_left_px = 0;
  dirty_top_px = 0;
  dirty_right_px = -1;
  dirty_bottom_px = -1;
  return frame;
}

void reset_screen(const ScreenSettings& settings) {
  screen.settings = settings;
  screen.height_px = settings.height_px;
  screen.pixels.assign(static_cast<std::size_t>(Screen::width_px) * static_cast<std::size_t>(settings.height_px),
                       Screen::background_colour);
  // With no stamps left, the next floodfill that needs them sizes them anew for the new pixel
  // count.
  screen.fill_stamps.clear();
  screen.fill_stamp = 0;
  screen.draw_colour = 15;
  screen.fill_colour = 15;
  screen.cursor_column = 1;
  screen.cursor_row = 1;
  // The whole screen counts as changed, so the next frame also covers what was on it before.
  screen.mark_dirty(0, 0, Screen::width_px - 1, settings.height_px - 1);
}

namespace {

bool on_screen(int x, int y) {
  return x >= 0 && x < Screen::width_px && y >= 0 && y < screen.height_px;
}

// Does no range check; callers must pass a point on the screen.
std::size_t index_of(int x, int y) {
  return static_cast<std::size_t>(y) * Screen::width_px + static_cast<std::size_t>(x);
}

// Drops points off the screen, so shapes may run over the edges. The colour keeps its low four
// bits: 16 becomes 0.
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

// The choice comes from screen.settings, so the settings must be in place before this call.
// Returns -1 when no backend could be made.
int registerfarbgidriver() {
  screen.backend = screen.settings.display == DisplayKind::window
                       ? make_window_backend(screen.settings.backend)
                       : make_headless_backend(screen.settings.backend);
  return screen.backend ? 0 : -1;
}

// Starts again from a blank screen with the same settings and backend. The incoming values of
// driver and mode are not read; either pointer may be null.
void initgraph(int* driver, int* mode, const char* /*driver_path*/) {
  std::unique_ptr<Backend> backend = std::move(screen.backend);
  reset_screen(screen.settings);
  screen.backend = std::move(backend);
  if (driver != nullptr) *driver = 9;   // VGA
  if (mode != nullptr) *mode = screen.height_px == 480 ? 2 : 1;
}

// Only the backend goes: the pixels stay readable, and getch answers 27 from here on.
void closegraph() { screen.backend.reset(); }

int getmaxx() { return Screen::width_px - 1; }
int getmaxy() { return screen.height_px - 1; }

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
  // After the swap the major coordinate only rises, so major_len is never negative.
  if (steep ? y1 > y2 : x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int major_len = steep ? y2 - y1 : x2 - x1;
  const int minor_delta = steep ? x2 - x1 : y2 - y1;
  const int minor_step = minor_delta < 0 ? -1 : 1;
  const int minor_len = std::abs(minor_delta);
  // error starts at half the major length to centre the steps. From (0,0) to (4,2) it starts at 2
  // and the pixels are (0,0), (1,0), (2,1), (3,1), (4,2). Equal end points give a length of 0 and
  // one pixel.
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
  plot_row(left, right, top, screen.draw_colour);
  plot_row(left, right, bottom, screen.draw_colour);
  // The corners already belong to the two horizontal rows, so the sides run strictly between them.
  for (int y = top + 1; y < bottom; ++y) {
    plot(left, y, screen.draw_colour);
    plot(right, y, screen.draw_colour);
  }
  screen.mark_dirty(left, top, right, bottom);
}

void circle(int cx, int cy, int radius) {
  // Midpoint circle: one octant computed, mirrored into all eight.
  int x = radius;
  int y = 0;
  int decision = 1 - radius;
  while (y <= x) {
    const std::pair<int, int> octants[] = {{x, y}, {y, x}, {-y, x}, {-x, y},
                                           {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
    for (const auto& [ox, oy] : octants) plot(cx + ox, cy + oy, screen.draw_colour);
    ++y;
    // A negative decision keeps x for the next row; otherwise x moves one pixel inward. With
    // radius 2 the decision starts at -1, so the computed offsets are (2,0) and (2,1), and the
    // loop ends at y 2, x 1.
    if (decision < 0) {
      decision += 2 * y + 1;
    } else {
      --x;
      decision += 2 * (y - x) + 1;
    }
  }
  screen.mark_dirty(cx - radius, cy - radius, cx + radius, cy + radius);
}

// Fills everything reachable from the seed by horizontal and vertical steps without crossing
// border_colour, whatever other colours lie there. Diagonal contact does not connect, so a border
// one pixel thick holds even where it only touches at corners. A seed off the screen or on the
// border does nothing.
void floodfill(int seed_x, int seed_y, int border_colour) {
  border_colour &= 15;
  if (!on_screen(seed_x, seed_y) || screen.at(seed_x, seed_y) == border_colour) return;
  const auto fill = static_cast<std::uint8_t>(screen.fill_colour);
  // A filled pixel counts as visited when it takes the border colour; for any
  // other fill colour the pixels are stamped, so the fill never revisits them.
  const bool fill_is_border = fill == border_colour;
  if (!fill_is_border) {
    // Raising the stamp number makes all older stamps stale without clearing them. They are zeroed
    // only when the screen size changed or the number would wrap round and match old stamps.
    if (screen.fill_stamps.size() != screen.pixels.size() || screen.fill_stamp == UINT32_MAX) {
      screen.fill_stamps.assign(screen.pixels.size(), 0);
      screen.fill_stamp = 0;
    }
    ++screen.fill_stamp;
  }
  const auto open = [&](int x, int y) {
    const std::size_t i = index_of(x, y);
    return screen.pixels[i] != border_colour && (fill_is_border || screen.fill_stamps[i] != screen.fill_stamp);
  };

  int left_px = seed_x;
  int top_px = seed_y;
  int right_px = seed_x;
  int bottom_px = seed_y;
  // An explicit stack instead of recursion, so a large area cannot exhaust the call stack.
  std::vector<std::pair<int, int>> seeds{{seed_x, seed_y}};
  while (!seeds.empty()) {
    const auto [x, y] = seeds.back();
    seeds.pop_back();
    // Two runs can push seeds into the same neighbouring run; whichever is popped later finds it
    // filled.
    if (!open(x, y)) continue;
    int run_left = x;
    int run_right = x;
    while (run_left > 0 && open(run_left - 1, y)) --run_left;
    while (run_right < Screen::width_px - 1 && open(run_right + 1, y)) ++run_right;
    for (int fx = run_left; fx <= run_right; ++fx) {
      const std::size_t i = index_of(fx, y);
      screen.pixels[i] = fill;
      if (!fill_is_border) screen.fill_stamps[i] = screen.fill_stamp;
    }
    left_px = std::min(left_px, run_left);
    right_px = std::max(right_px, run_right);
    top_px = std::min(top_px, y);
    bottom_px = std::max(bottom_px, y);
    for (const int ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= screen.height_px) continue;
      bool in_run = false;
      for (int fx = run_left; fx <= run_right; ++fx) {
        const bool fillable = open(fx, ny);
        // One seed per open stretch is enough, since popping it widens the run both ways, even
        // past the ends of this one.
        if (fillable && !in_run) seeds.emplace_back(fx, ny);
        in_run = fillable;
      }
    }
  }
  screen.mark_dirty(left_px, top_px, right_px, bottom_px);
}

// Passes on what was drawn since the previous call along with the wait for a key. Without a
// backend it returns 27, the Escape code, so a loop that ends on Escape still ends.
int getch() {
  if (!screen.backend) return 27;
  return screen.backend->next_key_code(screen.take_frame());
}

// Leaves the dirty box alone, so a screenshot does not change what the next frame reports.
bool save_screenshot(const std::string& path) {
  const IndexedImage image{Screen::width_px, screen.height_px, screen.pixels};
  std::string error;
  if (write_indexed_png(path, image, error)) return true;
  std::printf("morvilka: cannot save the screenshot %s: %s\n", path.c_str(), error.c_str());
  return false;
}
