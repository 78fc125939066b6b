// The one screen: its pixels and the area changed since the last frame, the
// mode switch that creates and drops the backend, the keyboard that the
// backend supplies, the screenshot, and the message box of a window session.
// Start with Screen in graphics.h.
#include "graphics/graphics.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "image/png_image.h"

// Keeps the drawing surface and turns what was drawn into frames. The drawing operations write
// colour numbers into the pixels and report rectangles through mark_dirty; add_changed keeps that
// list short, and read_input hands the backend a frame built from whatever has gathered since the
// last one. registerfarbgidriver and initgraph both read screen.settings, so the settings must be
// filled in before either is called.
Screen screen;

namespace {

std::int64_t area_px(const PixelRect& rect) {
  // Both edges belong to the rectangle, hence the + 1: columns 0 to 7 and rows 0 to 15 give 8 * 16
  // = 128 pixels.
  return static_cast<std::int64_t>(rect.right_px - rect.left_px + 1) * (rect.bottom_px - rect.top_px + 1);
}

// What merging two rectangles costs: the pixels their union adds beyond the two.
std::int64_t merge_cost_px(const PixelRect& a, const PixelRect& b) {
  // Two 8x16 cells with an 8-pixel gap between them cost 24 * 16 - 128 - 128 = 128. Overlapping
  // rectangles can come out negative, since their shared pixels are subtracted twice, and so are
  // merged first.
  return area_px(a.united_with(b)) - area_px(a) - area_px(b);
}

// Merges the pair of rectangles that costs least to merge.
void merge_cheapest_pair(std::vector<PixelRect>& rects) {
  // Needs at least two rectangles; add_changed calls it with nine, one over the limit.
  std::size_t best_a = 0;
  std::size_t best_b = 1;
  std::int64_t best_cost = merge_cost_px(rects[0], rects[1]);
  for (std::size_t a = 0; a < rects.size(); ++a) {
    for (std::size_t b = a + 1; b < rects.size(); ++b) {
      const std::int64_t cost = merge_cost_px(rects[a], rects[b]);
      if (cost < best_cost) {
        best_cost = cost;
        best_a = a;
        best_b = b;
      }
    }
  }
  rects[best_a] = rects[best_a].united_with(rects[best_b]);
  // best_b is always the larger index, so erasing it leaves the merged rectangle at best_a in
  // place.
  rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(best_b));
}

bool holds(const PixelRect& outer, const PixelRect& inner) {
  return outer.left_px <= inner.left_px && outer.top_px <= inner.top_px && outer.right_px >= inner.right_px &&
         outer.bottom_px >= inner.bottom_px;
}

// Merges rectangles that touch until none do.
void merge_touching(std::vector<PixelRect>& rects) {
  for (std::size_t a = 0; a < rects.size(); ++a) {
    for (std::size_t b = a + 1; b < rects.size(); ++b) {
      if (!rects[a].touches(rects[b])) continue;
      rects[a] = rects[a].united_with(rects[b]);
      rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(b));
      b = a;   // the grown one may touch those it was already compared with
    }
  }
}

}  // namespace

void Screen::add_changed(const PixelRect& added) {
  if (std::any_of(changed.begin(), changed.end(), [&](const PixelRect& kept) { return holds(kept, added); })) return;
  changed.push_back(added);
  while (changed.size() > max_changed_rects) merge_cheapest_pair(changed);
}

Frame Screen::take_frame() {
  // Cutting comes before merging, so that parts beyond the edge cannot join rectangles. A piece
  // wholly outside turns inside out, as x = 700 gives left 700 and right 639, and is dropped next.
  for (PixelRect& rect : changed) {
    rect = PixelRect{std::max(rect.left_px, 0), std::max(rect.top_px, 0), std::min(rect.right_px, width_px - 1),
                     std::min(rect.bottom_px, height_px - 1)};
  }
  std::erase_if(changed, [](const PixelRect& rect) { return rect.empty(); });
  merge_touching(changed);
  // After the swap `changed` holds the previous frame's list, which the clear discards while
  // keeping its storage for reuse.
  shown.swap(changed);
  changed.clear();
  return Frame{pixels, width_px, height_px, shown};
}

void reset_screen(const ScreenSettings& settings) {
  // initgraph passes screen.settings itself, so source and target may be the same object here.
  screen.settings = settings;
  screen.height_px = settings.height_px;
  screen.pixels.assign(static_cast<std::size_t>(Screen::width_px) * static_cast<std::size_t>(settings.height_px),
                       Screen::background_colour);
  screen.draw_colour = colour::white;
  screen.fill_colour = colour::white;
  screen.cursor_column = 1;
  screen.cursor_row = 1;
  screen.changed.clear();
  // The whole screen counts as changed, so the next frame covers the blank picture too.
  screen.mark_dirty(0, 0, Screen::width_px - 1, settings.height_px - 1);
}

int registerfarbgidriver(std::string& reason) {
  screen.settings.backend.picture_w_px = Screen::width_px;
  // Taken from the settings, because screen.height_px follows them only once reset_screen has run.
  screen.settings.backend.picture_h_px = screen.settings.height_px;
  screen.backend = screen.settings.display == DisplayKind::window
                       ? make_window_backend(screen.settings.backend, reason)
                       : make_headless_backend(screen.settings.backend, reason);
  // Forgetting the old text lets a new backend receive a status equal to the one its predecessor
  // showed.
  screen.status.clear();
  return screen.backend ? 0 : -1;
}

void initgraph(int* driver, int* mode, const char* /*driver_path*/) {
  reset_screen(screen.settings);
  if (driver != nullptr) *driver = 9;   // VGA
  if (mode != nullptr) *mode = screen.height_px == 480 ? 2 : 1;
}

void closegraph() { screen.backend.reset(); }

Input read_input() {
  if (!screen.backend) return Input::key(esc_key_code);
  // Drawing reaches the backend only here, when the next input is asked for.
  return screen.backend->next_input(screen.take_frame());
}

void show_status(const std::string& text) {
  if (!screen.backend || text == screen.status) return;
  screen.status = text;
  screen.backend->show_status(text);
}

bool status_hidden() { return screen.backend && screen.backend->status_hidden(); }

bool save_screenshot(const std::string& path, std::string& reason) {
  const IndexedImage image{Screen::width_px, screen.height_px, screen.pixels, screen.settings.backend.palette};
  std::string error;
  if (write_indexed_png(path, image, error)) {
    reason = error;
    return true;
  }
  reason = "cannot save the picture " + path + ": " + error + "; name a file in a folder that can be written";
  return false;
}

bool show_desktop_message_if_window(const std::string& title, const std::string& text, std::string& reason) {
  // Tests the settings rather than the backend, so a message can still be shown after closegraph.
  if (screen.settings.display != DisplayKind::window || text.empty()) return true;
  return show_desktop_message(title, text, reason);
}
