// The reference grid: white circles at 10, 20 and 30 degrees around the chart
// centre, the two axes and the two diagonals out to the 30-degree circle.
// Radii come from the same projection as the positions, so the two line up.
#include "display/reference_grid.h"

#include <cmath>

#include "graphics/graphics.h"
#include "model/screen_projection.h"

namespace {

constexpr double pi_over_18 = projection::pi / 18;
constexpr double pi_over_9 = projection::pi / 9;
constexpr double pi_over_4 = projection::pi / 4;

int trunc_px(long double value) { return static_cast<int>(value); }

}  // namespace

std::array<int, 3> reference_grid_radii() {
  const double scale = projection::scale();
  std::array<int, 3> radii = {};
  std::size_t circle_index = 0;
  for (const double theta : {pi_over_18, pi_over_9, projection::pi_over_6}) {
    radii.at(circle_index++) = trunc_px(projection::projected_radius(theta, scale));
  }
  return radii;
}

std::array<GridLine, 4> reference_grid_lines() {
  const int cx = getmaxx() / 2;
  const int cy = getmaxy() / 2;
  const double scale = projection::scale();
  // The added 1 keeps the left and upper ends on the outer circle.
  const long double r = projection::projected_radius(projection::pi_over_6, scale);
  const long double outer = std::tan(static_cast<long double>(projection::pi_over_6)) * 18.0L;
  const long double rc = outer * std::cos(static_cast<long double>(pi_over_4)) * scale;
  const long double rs = outer * std::sin(static_cast<long double>(pi_over_4)) * scale;
  return {{
      {trunc_px(cx - r + 1), cy - 1, trunc_px(cx + r), cy - 1},
      {cx, trunc_px(cy - r + 1), cx, trunc_px(cy + r)},
      {trunc_px(cx - rc), trunc_px(cy + rs), trunc_px(cx + rc), trunc_px(cy - rs)},
      {trunc_px(cx - rc + 1), trunc_px(cy - rs), trunc_px(cx + rc), trunc_px(cy + rs)},
  }};
}

StageStatus draw_reference_grid() {
  const int cx = getmaxx() / 2;
  const int cy = getmaxy() / 2;
  setcolor(colour::white);
  for (const int radius_px : reference_grid_radii()) circle(cx, cy, radius_px);
  for (const GridLine& grid_line : reference_grid_lines()) {
    line(grid_line.x1, grid_line.y1, grid_line.x2, grid_line.y2);
  }
  return stage_ok;
}
