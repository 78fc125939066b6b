// Placing points given by x and y onto the positions, the same way for both
// eyes: each on its nearest position (ties broken by a rule that the mirror
// keeps), or every one on a position of its own at the least total distance.
// Start with place_points.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "interchange/position_csv.h"

namespace interchange {

// Positions this close to the nearest one are equally near: rounding noise
// must not choose between them.
inline constexpr double tie_tolerance_deg = 1e-6;

// A point lies within the snap when it is no farther than the snap, give or
// take the same tolerance: a row exactly the snap away has a distance,
// worked out from its x and y, that may come a rounding above it.
inline bool within_snap(double distance_deg, double snap_deg) {
  return distance_deg <= snap_deg + tie_tolerance_deg;
}

// The largest --snap: a grid of points 6 degrees apart, as perimeters use,
// needs 3 at most, a 30-2 4; beyond 5 a row would take a position that only
// happens to be nearest.
inline constexpr double largest_snap_deg = 5.0;

// One point to place, with the line it came from.
struct GivenPoint {
  int line = 0;
  Point given;
  std::string written;   // "x -9.00, y 21.00" as the table wrote it, for messages; empty: from given
};

struct PlacingRules {
  double snap_deg = match_tolerance_deg;
  std::string snap_text;             // snap_deg as the user wrote it; empty: the default
  bool one_to_one = false;           // every point on its own position, the least total distance
  bool leave_out_meridian = false;   // points on the vertical meridian are left out instead of refused
};

struct PlacedPoints {
  std::vector<Placement> placements;   // one per point placed, in the order given
  std::vector<TableProblem> problems;  // in the order given
  std::vector<int> left_out_lines;     // points on the vertical meridian left out
  double total_distance_deg = 0.0;
};

// The positions' points and mirror twins, worked out once for many placings.
struct PositionGeometry {
  std::span<const Place> places;   // indexed by record
  std::vector<Point> points;       // every mirror twin's exactly the mirror image: (x, y) and (-x, y)
  std::vector<int> twins;          // each record's mirror twin: the same eccentricity, direction 180 - d
};
PositionGeometry geometry_of(std::span<const Place> places);

// Places `points` on the positions. Nearest:
// the nearest position; of positions equally near, the one nearer the centre,
// then the upper one. A point whose equally near positions are mirror images
// of each other lies on the vertical meridian: placing it would take a side,
// so it is refused (or left out). One-to-one: an optimal assignment, solved
// for the grid turned so that its first point off the meridian lies to the
// right, so that a grid and its mirror image get mirror-image answers.
// Nearest placing takes each point alone, so a table may be placed row by row.
PlacedPoints place_points(std::span<const GivenPoint> points, const PositionGeometry& geometry,
                          const PlacingRules& rules);

}  // namespace interchange
