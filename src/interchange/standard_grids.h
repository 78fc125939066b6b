// The standard grids carried inside the program (data/grids: 24-2, 24-2C,
// 30-2, 10-2, right eye), and the stage that makes a pattern from one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/position_csv.h"
#include "interchange/position_table_stages.h"

// "24-2     54 points" and so on, a line per grid, for --preset=list.
std::string standard_grid_list();

// A standard grid's pattern: its points type 1, the rest rules.fill_type
// (0 when none), or the problems of the points that could not be placed.
struct GridPattern {
  std::array<std::int16_t, position_count> codes = {};
  std::vector<interchange::Placement> placements;
  std::vector<interchange::TableProblem> problems;
  bool one_to_one = false;   // placed one to one
};

// The pattern of the grid `name` on the positions at `places`, right eye:
// each point on its nearest position, or one to one when two would share
// one (or when the rules ask for it). None for a name that is no grid's.
std::optional<GridPattern> standard_grid_pattern(std::string_view name, std::span<const interchange::Place> places,
                                                 const interchange::TableRules& rules);

// The names of the grids, comma-separated, for a name that is none of them.
std::string standard_grid_names();

// Places the points of the grid named by ifile on the positions, type 1, the
// rest import.rules.fill_type (0 when none), into rec: each on its nearest
// position, or one to one when two would share one (or when the rules ask
// for it). -1 after saying why on standard error, with rec untouched.
std::int16_t place_standard_grid(TableImport& import);
