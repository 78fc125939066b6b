// The standard grids: their points are built in from data/grids
// (standard_grids_data.h, made by tools/embed_grids.cmake), and are placed by
// the same rules as a table's rows. Start at place_standard_grid.
#include "interchange/standard_grids.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "interchange/grid_placing.h"
#include "interchange/pattern_tables.h"
#include "model/shared_state.h"
#include "os/report.h"
#include "standard_grids_data.h"

namespace {

// The pointer leads into embedded_grids itself, so the caller has nothing to free. The name must
// match exactly, and null means that no grid bears it.
const EmbeddedGrid* grid_named(std::string_view name) {
  const auto* grid = std::find_if(embedded_grids.begin(), embedded_grids.end(),
                                  [&](const EmbeddedGrid& candidate) { return candidate.name == name; });
  return grid == embedded_grids.end() ? nullptr : grid;
}

// A set's insert reports false for a record it already holds, so the walk ends at the first
// repeat: records 4, 9, 4 give true at the third.
bool some_share_a_position(const interchange::PlacedPoints& placed) {
  std::set<int> records;
  for (const interchange::Placement& placement : placed.placements) {
    if (!records.insert(placement.record).second) return true;
  }
  return false;
}

}  // namespace

std::string standard_grid_list() {
  std::string text;
  for (const EmbeddedGrid& grid : embedded_grids) {
    std::string name(grid.name);
    // Pads the name to eight columns so that the counts line up; the max keeps a longer name from
    // being cut. "24-2" gets four spaces here and one more before its count.
    name.resize(std::max<std::size_t>(name.size(), 8), ' ');
    text += name + " " + std::to_string(grid.points.size()) + " points\n";
  }
  return text;
}

std::string standard_grid_names() {
  std::string names;
  for (const EmbeddedGrid& known : embedded_grids) {
    if (!names.empty()) names += ", ";
    names += known.name;
  }
  return names;
}

std::optional<GridPattern> standard_grid_pattern(std::string_view name, std::span<const interchange::Place> places,
                                                 const interchange::TableRules& table_rules) {
  const EmbeddedGrid* grid = grid_named(name);
  if (grid == nullptr) return std::nullopt;
  std::vector<interchange::GivenPoint> points;
  // Each point keeps its line number so that a problem in placing it can be reported by line.
  for (const EmbeddedGridPoint& point : grid->points) points.push_back({point.line, {point.x_deg, point.y_deg}, {}});
  const interchange::PositionGeometry geometry = interchange::geometry_of(places);
  interchange::PlacingRules rules = {table_rules.snap_deg, table_rules.snap_text, table_rules.one_to_one,
                                     table_rules.leave_out_meridian};
  interchange::PlacedPoints placed = interchange::place_points(points, geometry, rules);
  // Sharing shows only once the points are placed, hence a second pass over all of them, whose
  // result replaces the first entirely, problems included. Only the local copy of the rules
  // changes; the caller learns of the switch from pattern.one_to_one.
  if (!rules.one_to_one && some_share_a_position(placed)) {
    rules.one_to_one = true;
    placed = interchange::place_points(points, geometry, rules);
  }
  GridPattern pattern;
  pattern.one_to_one = rules.one_to_one;
  pattern.problems = std::move(placed.problems);
  // The fill must come before the loop, which overwrites it at the placed records: with fill_type
  // 3, those hold 1 and the rest 3.
  pattern.codes.fill(table_rules.fill_type.value_or(0));
  for (const interchange::Placement& placement : placed.placements) {
    pattern.codes.at(static_cast<std::size_t>(placement.record)) = 1;
  }
  // Moved only now, since the loop above still reads the placements.
  pattern.placements = std::move(placed.placements);
  return pattern;
}

std::int16_t place_standard_grid(TableImport& import) {
  std::optional<GridPattern> pattern = standard_grid_pattern(ifile, places_of_positions(), import.rules);
  if (!pattern) {
    os::explain("--preset=" + ifile + " is not a standard grid: use one of " + standard_grid_names() +
                " (--preset=list shows them with their points)");
    return -1;
  }
  for (const interchange::TableProblem& problem : pattern->problems) {
    os::note(ifile + ":" + std::to_string(problem.line) + ": " + problem.what + "\n");
  }
  // Every problem has been printed by now. Leaving before the copy keeps both rec and `import` as
  // they were, so a grid is taken over whole or not at all.
  if (!pattern->problems.empty()) return -1;
  std::copy(pattern->codes.begin(), pattern->codes.end(), rec.get());
  import.rules.one_to_one = pattern->one_to_one;
  os::explain(ifile + ": " + interchange::placement_summary(pattern->placements, pattern->one_to_one));
  import.placements = std::move(pattern->placements);
  return 0;
}
