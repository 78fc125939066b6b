// Placing points onto the positions. Both ways share the distances from
// mirror-symmetric points, so that a point and its mirror image see the same
// numbers; what is equally near is decided once, with a tolerance, and
// broken by the centre and then the upper side, which the mirror keeps.
// Start at place_points.
#include "interchange/grid_placing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "interchange/least_total_assignment.h"

namespace interchange {

namespace {

// Works in two passes over the given points. The first measures each point against all positions
// and makes it a problem, a left-out line or a candidate; the second gives the candidates their
// nearest positions or, one-to-one, hands them together to the assignment solver. The geometry has
// to be worked out beforehand, because both passes index its points and twins by record. Each
// point's Nearness stays at that point's own index, so the second pass can look up its distances
// and ties again.
constexpr double same_place_deg = 1e-9;
// A pair one-to-one may not choose: far above any sum of allowed distances.
constexpr double refused_pair_cost = 1e9;

// This is 180 - d brought into 0 to 360: 30 gives 510 and then 150, 200 gives 340, and 90 gives
// itself. Starting from 540 keeps the argument of fmod, and so its result, from going negative for
// directions up to 360.
double mirrored_direction(double direction_deg) { return std::fmod(540.0 - direction_deg, 360.0); }

// Negating both x values only flips the sign of the first difference, which hypot ignores, so
// mirrored pairs get exactly the same distance.
double distance_between(Point a, Point b) { return std::hypot(a.x_deg - b.x_deg, a.y_deg - b.y_deg); }

std::string number_text(double value, int decimals = -1) {
  std::string text;
  append_number(text, value, decimals);
  return text;
}

// The value only picks singular or plural, and the text is kept as written: 1.0 written "1.0"
// gives "1.0 degree", 0.5 gives "0.5 degrees".
std::string degrees(double value_deg, std::string_view written) {
  return std::string(written) + (value_deg == 1.0 ? " degree" : " degrees");
}

// The distances from one point to every position.
struct Nearness {
  // Indexed by record and measured from the point as given, also when one-to-one solves a turned
  // grid.
  std::vector<double> distances_deg;
  // The ascending order is what lets nearness_of look for twins by binary search.
  std::vector<int> tied;   // the records as near as the nearest, ascending
  int nearest = 0;         // chosen among tied: nearer the centre, then upper
  bool on_meridian = false;
};

// Needs at least one position, since the least distance is read through min_element; place_points
// returns early when there are none.
Nearness nearness_of(Point given, std::span<const Point> points, std::span<const Place> places,
                     std::span<const int> twins) {
  Nearness near;
  near.distances_deg.reserve(points.size());
  for (const Point& point : points) near.distances_deg.push_back(distance_between(point, given));
  const double least_deg = *std::min_element(near.distances_deg.begin(), near.distances_deg.end());
  for (std::size_t record = 0; record < points.size(); ++record) {
    // Ties are measured from the least distance, not from one neighbour to the next, so a chain of
    // small steps cannot widen the group: of 2.0, 2.0000005 and 2.1 the first two are tied.
    if (near.distances_deg[record] <= least_deg + tie_tolerance_deg) near.tied.push_back(static_cast<int>(record));
  }
  // A position that is its own twin, such as one at direction 90, does not count: a point beside
  // it can be placed without taking a side.
  near.on_meridian = std::any_of(near.tied.begin(), near.tied.end(), [&](int record) {
    const int twin = twins[static_cast<std::size_t>(record)];
    return twin != record && std::binary_search(near.tied.begin(), near.tied.end(), twin);
  });
  // A mirror image keeps both eccentricity and y, so both sides choose alike. Of two positions
  // with equal eccentricity at y 3 and y -3, the one at 3 wins; if y is equal too, the lower
  // record stays.
  near.nearest = *std::min_element(near.tied.begin(), near.tied.end(), [&](int a, int b) {
    const auto ia = static_cast<std::size_t>(a);
    const auto ib = static_cast<std::size_t>(b);
    if (places[ia].eccentricity_deg != places[ib].eccentricity_deg) {
      return places[ia].eccentricity_deg < places[ib].eccentricity_deg;
    }
    return points[ia].y_deg > points[ib].y_deg;
  });
  return near;
}

// The records as near to the point as `record` is, but that one.
std::vector<int> tied_with(const Nearness& near, int record) {
  std::vector<int> others;
  const double distance_deg = near.distances_deg[static_cast<std::size_t>(record)];
  for (std::size_t other = 0; other < near.distances_deg.size(); ++other) {
    // Compares with the distance of `record` in both directions, because one-to-one may have given
    // the point a position that is not its nearest; near.tied would then be the wrong group.
    if (static_cast<int>(other) != record && std::abs(near.distances_deg[other] - distance_deg) <= tie_tolerance_deg) {
      others.push_back(static_cast<int>(other));
    }
  }
  return others;
}

std::string where(const GivenPoint& point) {
  if (!point.written.empty()) return point.written;
  return "x " + number_text(point.given.x_deg) + ", y " + number_text(point.given.y_deg);
}

// An empty snap_text means the default snap, so the default's own number is printed.
std::string snap_written(const PlacingRules& rules) {
  return rules.snap_text.empty() ? number_text(match_tolerance_deg) : rules.snap_text;
}

// A point too far from every position: where the nearest is, and what would take it.
std::string too_far(const GivenPoint& point, const Nearness& near, std::span<const Place> places,
                    const PlacingRules& rules) {
  const auto nearest = static_cast<std::size_t>(near.nearest);
  const double distance_deg = near.distances_deg[nearest];
  std::string text = "no position lies within " + degrees(rules.snap_deg, snap_written(rules)) + " of " +
                     where(point) + ": the nearest is record " + std::to_string(nearest) + " (eccentricity " +
                     number_text(places[nearest].eccentricity_deg) + ", direction " +
                     number_text(places[nearest].direction_deg) + "), " + number_text(distance_deg, 2) +
                     " degrees away";
  // The snap to suggest: the least tenth that takes the distance.
  const double needed_deg = std::ceil((distance_deg - tie_tolerance_deg) * 10.0) / 10.0;
  // The tolerance taken off before rounding up keeps a distance a hair above 3.2 at 3.2 instead of
  // 3.3. A distance of 3.14 suggests 3.2, while 5.03 becomes 5.1, above the limit of 5, and gets
  // the other ending.
  if (needed_deg <= largest_snap_deg) return text + "; --snap=" + number_text(needed_deg) + " would take it";
  return text + ", farther than the largest --snap (" + number_text(largest_snap_deg) + ") takes";
}

std::string on_meridian(const GivenPoint& point, const Nearness& near) {
  std::string records;
  for (const int record : near.tied) {
    if (!records.empty()) records += ' ';
    records += std::to_string(record);
  }
  return where(point) + " lies on the vertical meridian: records " + records +
         " are equally near, mirror images of each other, and placing it would take a side; move it off the "
         "meridian, or leave such rows out with --skip-meridian";
}

// One-to-one: every candidate at once, turned so that the first point off the
// meridian lies to the right.
void assign_one_to_one(std::span<const GivenPoint> points, std::span<const std::size_t> chosen,
                       std::span<const Point> positions, std::span<const int> twins, const PlacingRules& rules,
                       PlacedPoints& placed, std::vector<Nearness>& nearness) {
  // The solver needs rows <= columns, so this has to come before it. The one problem goes on the
  // last candidate's line, and no candidate is placed.
  if (chosen.size() > positions.size()) {
    placed.problems.push_back({points[chosen.back()].line,
                               std::to_string(chosen.size()) + " points are more than the " +
                                   std::to_string(positions.size()) + " positions, so they cannot each have one"});
    return;
  }
  const auto first_off = std::find_if(chosen.begin(), chosen.end(),
                                      [&](std::size_t index) { return points[index].given.x_deg != 0.0; });
  // Without turning, equal totals could be settled by column order and differ between a grid and
  // its mirror image. A grid starting at x -9, 3 is solved as 9, -3, the very input its mirror
  // image gives. If all x are 0, nothing is turned.
  const bool turned = first_off != chosen.end() && points[*first_off].given.x_deg < 0.0;
  std::vector<double> cost;
  cost.reserve(chosen.size() * positions.size());
  for (const std::size_t index : chosen) {
    const Point given = {turned ? -points[index].given.x_deg : points[index].given.x_deg, points[index].given.y_deg};
    for (const Point& position : positions) {
      const double distance_deg = distance_between(position, given);
      // The cost stays finite because the solver subtracts potentials from it; a refused pair is
      // only chosen when a row cannot be served otherwise.
      cost.push_back(within_snap(distance_deg, rules.snap_deg) ? distance_deg : refused_pair_cost);
    }
  }
  const std::vector<std::size_t> columns = least_total_assignment(cost, chosen.size(), positions.size());
  for (std::size_t row = 0; row < chosen.size(); ++row) {
    const GivenPoint& point = points[chosen[row]];
    // In a turned grid the column belongs to the mirrored point, so its twin is the position for
    // the point as given.
    const auto record = static_cast<int>(turned ? static_cast<std::size_t>(twins[columns[row]]) : columns[row]);
    const Nearness& near = nearness[chosen[row]];
    const double distance_deg = near.distances_deg[static_cast<std::size_t>(record)];
    // The solver gives each row some column, even a refused one, so the snap is checked again here
    // and such a row becomes a problem.
    if (!within_snap(distance_deg, rules.snap_deg)) {
      placed.problems.push_back({point.line, "no position of its own lies within " +
                                                 degrees(rules.snap_deg, snap_written(rules)) + " of " + where(point) +
                                                 ": the rows near it take them all; a larger --snap may leave one"});
      continue;
    }
    placed.placements.push_back({point.line, point.given, record, distance_deg, true, tied_with(near, record)});
    placed.total_distance_deg += distance_deg;
  }
}

}  // namespace

// Finds all twins first, then the points, since a left-half point is built from its twin. The
// result keeps the span, not a copy, so `places` must outlive it.
PositionGeometry geometry_of(std::span<const Place> places) {
  // -1 marks a record whose twin has not been found; none is left on return.
  PositionGeometry geometry{places, {}, std::vector<int>(places.size(), -1)};
  for (std::size_t record = 0; record < places.size(); ++record) {
    const double direction_deg = mirrored_direction(places[record].direction_deg);
    for (std::size_t other = 0; other < places.size(); ++other) {
      // Compares within same_place_deg because the mirrored direction is computed and may carry
      // rounding. Direction 30 finds 150 at the same eccentricity, and 90 finds itself.
      if (std::abs(places[other].eccentricity_deg - places[record].eccentricity_deg) < same_place_deg &&
          std::abs(places[other].direction_deg - direction_deg) < same_place_deg) {
        geometry.twins[record] = static_cast<int>(other);
        break;
      }
    }
  }
  geometry.points.reserve(places.size());
  for (std::size_t record = 0; record < places.size(); ++record) {
    const double direction_deg = places[record].direction_deg;
    const int twin = geometry.twins[record];
    // The left half takes its points from the right's, negated.
    if (direction_deg > 90.0 && direction_deg < 270.0 && twin >= 0) {
      // Working out both sides separately could round them differently; copying makes y identical
      // and x exactly opposite. Direction 150 thus uses the point of direction 30 with x negated.
      const Point right = point_of(places[static_cast<std::size_t>(twin)]);
      geometry.points.push_back({-right.x_deg, right.y_deg});
    } else {
      geometry.points.push_back(point_of(places[record]));
    }
    // A layout without a twin for it: the position is its own.
    if (twin < 0) geometry.twins[record] = static_cast<int>(record);
  }
  return geometry;
}

PlacedPoints place_points(std::span<const GivenPoint> points, const PositionGeometry& geometry,
                          const PlacingRules& rules) {
  PlacedPoints placed;
  // With no positions the result is empty, without a problem for any point.
  if (geometry.places.empty()) return placed;
  const std::span<const Point> positions = geometry.points;
  const std::span<const int> twins = geometry.twins;
  const std::span<const Place> places = geometry.places;
  std::vector<Nearness> nearness;
  nearness.reserve(points.size());
  // The points that may be placed: near enough and off the meridian.
  std::vector<std::size_t> chosen;
  for (std::size_t index = 0; index < points.size(); ++index) {
    const GivenPoint& point = points[index];
    // Stored for refused and left-out points too, so that nearness[index] keeps matching
    // points[index].
    nearness.push_back(nearness_of(point.given, positions, places, twins));
    const Nearness& near = nearness.back();
    // Distance is tested before the meridian, so a point too far away is a problem even when
    // meridian points are to be left out.
    if (!within_snap(near.distances_deg[static_cast<std::size_t>(near.nearest)], rules.snap_deg)) {
      placed.problems.push_back({point.line, too_far(point, near, places, rules)});
    } else if (near.on_meridian && rules.leave_out_meridian) {
      placed.left_out_lines.push_back(point.line);
    } else if (near.on_meridian) {
      placed.problems.push_back({point.line, on_meridian(point, near)});
    } else {
      chosen.push_back(index);
    }
  }
  if (rules.one_to_one) {
    assign_one_to_one(points, chosen, positions, twins, rules, placed, nearness);
  } else {
    for (const std::size_t index : chosen) {
      const Nearness& near = nearness[index];
      const double distance_deg = near.distances_deg[static_cast<std::size_t>(near.nearest)];
      placed.placements.push_back(
          {points[index].line, points[index].given, near.nearest, distance_deg, true, tied_with(near, near.nearest)});
      placed.total_distance_deg += distance_deg;
    }
  }
  // One-to-one adds its problems after those of the first pass, so they have to be brought back
  // into line order. The stable sort keeps entries of the same line in the order they were added.
  const auto by_line = [](const auto& a, const auto& b) { return a.line < b.line; };
  std::stable_sort(placed.placements.begin(), placed.placements.end(), by_line);
  std::stable_sort(placed.problems.begin(), placed.problems.end(), by_line);
  return placed;
}

}  // namespace interchange
