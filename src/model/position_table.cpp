// The fixed layout of the 190 positions: 30 directions, each with its list of
// angular distances. Records run through the directions in ascending order of
// angle and, within one direction, in ascending order of radius.
#include "model/position_table.h"

#include <array>
#include <cstddef>
#include <span>

#include "model/shared_state.h"

namespace {

// Seven radii on the directions off the axes and 5 degrees beside each axis.
constexpr std::array<double, 7> radii_a = {4, 8, 12.5, 17.5, 22.5, 27.5, 30};
// Six radii on the directions 15 + 30k.
constexpr std::array<double, 6> radii_b = {2, 6, 10, 15, 20, 25};
// Set A with 14 and 16 in between, on the two directions just off the horizontal axis.
constexpr std::array<double, 9> radii_a_wide = {4, 8, 12.5, 14, 16, 17.5, 22.5, 27.5, 30};
constexpr std::array<double, 1> radii_axis = {15};

struct Direction {
  double angle = 0.0;
  std::span<const double> radii;
};

constexpr std::array<Direction, 30> directions = {{
    {0, radii_axis},   {5, radii_a},   {15, radii_b},  {30, radii_a},  {45, radii_b},
    {60, radii_a},     {75, radii_b},  {85, radii_a},  {95, radii_a},  {105, radii_b},
    {120, radii_a},    {135, radii_b}, {150, radii_a}, {165, radii_b}, {175, radii_a},
    {180, radii_axis}, {185, radii_a_wide},            {195, radii_b}, {210, radii_a},
    {225, radii_b},    {240, radii_a}, {255, radii_b}, {265, radii_a}, {275, radii_a},
    {285, radii_b},    {300, radii_a}, {315, radii_b}, {330, radii_a}, {345, radii_b},
    {355, radii_a_wide},
}};

constexpr std::size_t layout_size() {
  std::size_t count = 0;
  for (const Direction& direction : directions) count += direction.radii.size();
  return count;
}
static_assert(layout_size() == position_count, "the layout must hold every position once");

}  // namespace

StageStatus fill_position_layout() {
  std::size_t record = 0;
  for (const Direction& direction : directions) {
    for (const double radius : direction.radii) {
      pos[record]->radius = radius;
      pos[record]->angle = direction.angle;
      ++record;
    }
  }
  return stage_ok;
}
