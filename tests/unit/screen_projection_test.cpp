// The tangent projection: scale, projected radii, offsets and points on the
// 640x480 and 640x350 screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "chart_fixture.h"
#include "graphics/graphics.h"
#include "model/screen_projection.h"
#include "model/shared_state.h"

namespace {

using ScreenProjection = ChartState;

TEST_F(ScreenProjection, ScaleAndRadiiOn480Lines) {
  const double scale = projection::scale();
  EXPECT_EQ(scale, 22.564773020827875);
  const struct {
    double theta;
    double expected;
    int truncated;
  } radii[] = {{projection::pi / 18, 71.618009348, 71},
               {projection::pi / 9, 147.832303006, 147},
               {projection::pi_over_6, 234.5, 234}};
  for (const auto& r : radii) {
    const long double radius = projection::projected_radius(r.theta, scale);
    EXPECT_NEAR(static_cast<double>(radius), r.expected, 1e-8);
    EXPECT_EQ(static_cast<int>(radius), r.truncated);
  }
}

TEST_F(ScreenProjection, OffsetsAndPointsOn480Lines) {
  const struct {
    int record;
    double dx;
    double dy;
    int x;
    int y;
  } cases[] = {
      {0, 108.8318287, 0, 427, 239},        {1, 28.2938098, 2.4753876, 347, 236},
      {8, 13.7003309, 3.6709926, 332, 235}, {20, 203.0829572, 117.25, 522, 121},
      {46, 20.4380217, 233.6076567, 339, 5}, {93, -108.8318287, 0, 210, 238},
      {97, -100.8831789, -8.8261345, 218, 247}, {189, 233.6076567, -20.4380217, 552, 259},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    const PositionRecord& place = *pos[static_cast<std::size_t>(c.record)];
    EXPECT_NEAR(place.dx, c.dx, 5e-8);
    EXPECT_NEAR(place.dy, c.dy, 5e-8);
    const projection::Pixel point = projection::point_of(c.record);
    EXPECT_EQ(point.x, c.x);
    EXPECT_EQ(point.y, c.y);
  }
  EXPECT_EQ(pos[0]->dy, 0.0);
  // Record 93 lies a hair above the axis, so its point is a row higher than record 0's.
  EXPECT_GT(pos[93]->dy, 0.0);
  EXPECT_LT(pos[93]->dy, 1e-13);
}

TEST_F(ScreenProjection, PointsSpanTheChart) {
  int min_x = 1000;
  int max_x = -1;
  int min_y = 1000;
  int max_y = -1;
  for (int record = 0; record < position_count; ++record) {
    const projection::Pixel p = projection::point_of(record);
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  EXPECT_EQ(min_x, 85);
  EXPECT_EQ(max_x, 552);
  EXPECT_EQ(min_y, 5);
  EXPECT_EQ(max_y, 472);
}

// The point of a record with every intermediate rounded to double, as on a
// target whose long double is no wider than double.
projection::Pixel point_in_double(int record) {
  const PositionRecord& place = *pos[static_cast<std::size_t>(record)];
  const double scale = static_cast<double>(getmaxy() - 10) / (std::tan(projection::pi_over_6) * 36.0);
  const double h = place.radius * projection::pi / 180.0;
  const double f = place.angle * projection::pi / 180.0;
  const double distance = std::tan(h) * 18.0;
  const double dx = distance * std::cos(f) * scale;
  const double dy = distance * std::sin(f) * scale;
  return {getmaxx() / 2 + static_cast<int>(std::floor(dx)), getmaxy() / 2 + static_cast<int>(std::floor(-dy))};
}

// The web build's long double is not the 80-bit format; no point may move
// with the precision of the intermediate results.
TEST_F(ScreenProjection, PointsAreTheSameInDoublePrecision) {
  for (const int height_px : {480, 350}) {
    prepare_chart_state(height_px);
    for (int record = 0; record < position_count; ++record) {
      SCOPED_TRACE(testing::Message() << height_px << " lines, record " << record);
      const projection::Pixel extended = projection::point_of(record);
      const projection::Pixel in_double = point_in_double(record);
      EXPECT_EQ(extended.x, in_double.x);
      EXPECT_EQ(extended.y, in_double.y);
    }
  }
}

TEST_F(ScreenProjection, SmallerScreen) {
  prepare_chart_state(350);
  const double scale = projection::scale();
  EXPECT_EQ(scale, 16.31014510460693);
  EXPECT_EQ(static_cast<int>(projection::projected_radius(projection::pi_over_6, scale)), 169);
  EXPECT_EQ(projection::point_of(0).x, 397);
  EXPECT_EQ(projection::point_of(0).y, 174);
  EXPECT_EQ(projection::point_of(93).x, 240);
  EXPECT_EQ(projection::point_of(93).y, 173);
}

}  // namespace
