// The fixed layout of the 190 positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

#include "chart_fixture.h"
#include "model/shared_state.h"

namespace {

using PositionRecords = ChartState;

// One expected record, with radius and angle both in degrees.
struct Place {
  int record;
  double radius;
  double angle;
};

TEST_F(PositionRecords, RecordsSitAtTheirPlaces) {
  // At angles 185 and 355 the radii step 12.5, 14, 16, 17.5 under consecutive record numbers (96
  // to 99, 183 to 186), so no record sits at 15 there.
  const Place places[] = {
      {0, 15, 0},     {1, 4, 5},       {7, 30, 5},     {8, 2, 15},    {13, 25, 15},  {14, 4, 30},
      {46, 30, 85},   {47, 4, 95},     {92, 30, 175},  {93, 15, 180}, {94, 4, 185},  {96, 12.5, 185},
      {97, 14, 185},  {98, 16, 185},   {99, 17.5, 185}, {102, 30, 185}, {103, 2, 195}, {135, 4, 265},
      {148, 30, 275}, {175, 2, 345},   {181, 4, 355},  {183, 12.5, 355}, {184, 14, 355}, {185, 16, 355},
      {186, 17.5, 355}, {189, 30, 355},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.record);
    // Exact equality holds because whole and half degrees have exact double values.
    EXPECT_EQ(pos[static_cast<std::size_t>(p.record)]->radius, p.radius);
    EXPECT_EQ(pos[static_cast<std::size_t>(p.record)]->angle, p.angle);
  }
}

TEST_F(PositionRecords, CountsByRadiusAndStrictOrder) {
  std::map<double, int> count_by_radius;
  // A radius the table lacks adds a key of its own and fails the map comparison; the expected
  // counts add up to 190.
  for (int i = 0; i < position_count; ++i) ++count_by_radius[pos[static_cast<std::size_t>(i)]->radius];
  const std::map<double, int> expected = {{2, 12},    {4, 16},  {6, 12},    {8, 16},  {10, 12},
                                          {12.5, 16}, {14, 2},  {15, 14},   {16, 2},  {17.5, 16},
                                          {20, 12},   {22.5, 16}, {25, 12}, {27.5, 16}, {30, 16}};
  EXPECT_EQ(count_by_radius, expected);
  for (int i = 1; i < position_count; ++i) {
    const auto& a = *pos[static_cast<std::size_t>(i - 1)];
    const auto& b = *pos[static_cast<std::size_t>(i)];
    // The angle decides first: record 93 (180, 15) precedes 94 (185, 4) despite its larger radius.
    // Strictness also rules out two records at one place.
    EXPECT_LT(std::make_pair(a.angle, a.radius), std::make_pair(b.angle, b.radius)) << "record " << i;
  }
}

}  // namespace
