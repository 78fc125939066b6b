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

const EmbeddedGrid* grid_named(std::string_view name) {
  const auto* grid = std::find_if(embedded_grids.begin(), embedded_grids.end(),
                                  [&](const EmbeddedGrid& candidate) { return candidate.name == name; });
  return grid == embedded_grids.end() ? nullptr : grid;
}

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
    name.resize(std::max<std::size_t>(name.size(), 8), ' ');
    text += name + " " + std::to_string(grid.points.size()) + " points\n";
  }
  return text;
}

std::int16_t place_standard_grid(TableImport& import) {
  const EmbeddedGrid* grid = grid_named(ifile);
  if (grid == nullptr) {
    std::string names;
    for (const EmbeddedGrid& known : embedded_grids) names += (names.empty() ? "" : ", ") + std::string(known.name);
    os::explain("--preset=" + ifile + " is not a standard grid: use one of " + names +
                " (--preset=list shows them with their points)");
    return -1;
  }
  std::vector<interchange::GivenPoint> points;
  for (const EmbeddedGridPoint& point : grid->points) points.push_back({point.line, {point.x_deg, point.y_deg}, {}});
  const std::vector<interchange::Place> places = places_of_positions();
  const interchange::PositionGeometry geometry = interchange::geometry_of(places);
  interchange::PlacingRules rules = {import.rules.snap_deg, import.rules.snap_text, import.rules.one_to_one,
                                     import.rules.leave_out_meridian};
  interchange::PlacedPoints placed = interchange::place_points(points, geometry, rules);
  if (!rules.one_to_one && some_share_a_position(placed)) {
    rules.one_to_one = true;
    import.rules.one_to_one = true;
    placed = interchange::place_points(points, geometry, rules);
  }
  for (const interchange::TableProblem& problem : placed.problems) {
    os::note(ifile + ":" + std::to_string(problem.line) + ": " + problem.what + "\n");
  }
  if (!placed.problems.empty()) return -1;
  for (int record = 0; record < position_count; ++record) {
    rec[static_cast<std::size_t>(record)] = import.rules.fill_type.value_or(0);
  }
  for (const interchange::Placement& placement : placed.placements) {
    rec[static_cast<std::size_t>(placement.record)] = 1;
  }
  os::explain(ifile + ": " + interchange::placement_summary(placed.placements, rules.one_to_one));
  import.placements = std::move(placed.placements);
  return 0;
}
