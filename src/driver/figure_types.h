// The --types file: the names a figure's legend gives the types.
#pragma once

#include <string>

#include "graphics/graphics.h"

// Reads the names of the types from the file `path` into `figure`; false
// after saying on standard error what is wrong ("FILE:LINE: what"), with
// `figure` untouched.
bool read_figure_types(const std::string& path, FigureSettings& figure);
