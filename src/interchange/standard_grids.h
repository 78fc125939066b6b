// The standard grids carried inside the program (data/grids: 24-2, 24-2C,
// 30-2, 10-2, right eye), and the stage that makes a pattern from one.
#pragma once

#include <cstdint>
#include <string>

#include "interchange/position_table_stages.h"

// "24-2     54 points" and so on, a line per grid, for --preset=list.
std::string standard_grid_list();

// Places the points of the grid named by ifile on the positions, type 1, the
// rest import.rules.fill_type (0 when none), into rec: each on its nearest
// position, or one to one when two would share one (or when the rules ask
// for it). -1 after saying why on standard error, with rec untouched.
std::int16_t place_standard_grid(TableImport& import);
