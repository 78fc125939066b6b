// Position markers: a 7x7 square outline on each position's point whose
// outline and inside show its type code. draw_all_markers draws them in
// record order, so where two squares share pixels the higher record is on top.
#include "display/position_markers.h"

#include <array>
#include <cstdlib>

#include "graphics/graphics.h"
#include "model/screen_projection.h"
#include "model/shared_state.h"

namespace {

constexpr int solid_fill = 1;

// Colour by type code; index 0 is unused (type 0 is drawn as a dot).
constexpr std::array<int, 7> type_colours = {
    colour::black, colour::magenta, colour::light_blue, colour::cyan, colour::green, colour::yellow, colour::light_red,
};

}  // namespace

int type_colour(int type_code) { return type_colours.at(static_cast<std::size_t>(type_code)); }

void draw_marker(std::int16_t record, int colour) {
  setcolor(colour);
  const projection::Pixel point = projection::point_of(record);
  rectangle(point.x - marker_half_size_px, point.y - marker_half_size_px, point.x + marker_half_size_px, point.y + marker_half_size_px);
}

void fill_marker(std::int16_t record, int colour) {
  setfillstyle(solid_fill, colour);
  draw_marker(record, colour);
  const projection::Pixel point = projection::point_of(record);
  floodfill(point.x, point.y, colour);
}

void paint_type(std::int16_t record, std::int16_t type_code) {
  // Taken as unsigned, every negative code falls out with 7 and above.
  const auto code = static_cast<std::uint16_t>(type_code);
  if (code == 0) {
    draw_marker(record, colour::black);
    const projection::Pixel point = projection::point_of(record);
    putpixel(point.x, point.y, colour::white);
  } else if (code <= 6) {
    fill_marker(record, type_colour(code));
    draw_marker(record, colour::black);
  }
}

void mark_change(std::int16_t record) {
  constexpr int frame_gap_px = 1;
  constexpr int frame_width_px = 2;
  setcolor(colour::white);
  const projection::Pixel point = projection::point_of(record);
  for (int ring = 1; ring <= frame_width_px; ++ring) {
    const int half_px = marker_half_size_px + frame_gap_px + ring;
    rectangle(point.x - half_px, point.y - half_px, point.x + half_px, point.y + half_px);
  }
}

std::optional<std::int16_t> marker_at(int x_px, int y_px) {
  std::optional<std::int16_t> nearest;
  int nearest_distance_sq = 0;
  for (std::int16_t record = 0; record < position_count; ++record) {
    const projection::Pixel point = projection::point_of(record);
    const int across = x_px - point.x;
    const int down = y_px - point.y;
    if (std::abs(across) > marker_half_size_px || std::abs(down) > marker_half_size_px) continue;
    const int distance_sq = across * across + down * down;
    // Records are visited upwards, so only a strictly nearer one replaces the found one.
    if (!nearest || distance_sq < nearest_distance_sq) {
      nearest = record;
      nearest_distance_sq = distance_sq;
    }
  }
  return nearest;
}

StageStatus draw_all_markers() {
  for (std::int16_t record = 0; record < position_count; ++record) {
    draw_marker(record, colour::white);
    paint_type(record, rec[static_cast<std::size_t>(record)]);
  }
  return stage_ok;
}
