// How the pattern options (--snap, --assign, --skip-meridian, --fill) shape
// the import of a table's or a grid's rows: one rule for the command line's
// runs (one_file_runs.cpp) and the web page's import (main_page.cpp).
#pragma once

#include <optional>
#include <string_view>

#include "driver/options.h"
#include "interchange/position_table_stages.h"

TableImport import_shaped_by(const PatternOptions& patterns);

// The distance in degrees that --snap=`text` asks for: above 0 and up to
// interchange::largest_snap_deg; nullopt for any other text.
std::optional<double> snap_distance_deg(std::string_view text);
