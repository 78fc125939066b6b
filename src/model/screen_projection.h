// The tangent projection from a position's place (degrees) to pixels on the
// screen, and the rules the drawing stages share with it: the scale, the
// projected radius and the point of a position. Intermediate results are
// carried in long double; values are rounded to double only where stored.
#pragma once

#include "model/stage_status.h"

// The stage: dx and dy of every position, for the screen that graphics mode
// started; cannot fail: stage_ok.
StageStatus compute_screen_offsets();

namespace projection {

inline constexpr double pi = 3.141592653589793;
inline constexpr double pi_over_6 = pi / 6;   // one ulp below the double nearest pi/6

// An angle in degrees in radians, the product carried in long double and
// rounded to double once.
inline double degrees_to_radians(double degrees) {
  return static_cast<double>(static_cast<long double>(degrees) * pi / 180.0L);
}

// Pixels per unit of tan(theta) * 18, from the screen's largest row number.
double scale();

// Distance in pixels from the chart centre at which the angular distance
// `theta_rad` is drawn, unrounded.
long double projected_radius(double theta_rad, double scale);

struct Pixel {
  int x = 0;
  int y = 0;
};

// trunc(cx + dx), trunc(cy - dy) of a record, exact on every target: the sums
// are positive, so truncation is the floor, and the floor of an integer plus a
// double is the integer plus the double's floor. For the same reason a
// marker's corner trunc(cx + dx - 3) is exactly this column minus 3.
Pixel point_of(int record);

}  // namespace projection
