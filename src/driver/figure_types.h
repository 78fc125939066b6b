// The --types file: the names of the types, for a figure's legend and the
// pattern's sidecar.
#pragma once

#include <string>

#include "model/shared_state.h"

// Reads the names of the types from the file `path` into `notes`; false
// after saying on standard error what is wrong ("FILE:LINE: what"), with
// `notes` untouched.
bool read_figure_types(const std::string& path, PatternNotes& notes);
