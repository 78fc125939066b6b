// The runs that convert one file and stop, without editing: --render (a
// position file to a picture, PNG, SVG or PDF by the extension), --export (to
// a table) and --import (a table to a position file). Each is a short fixed run of stages on the shared state,
// as the editing run is, with the same reader and writer as the editor.
#pragma once

#include <optional>

#include "driver/options.h"

// When `options` asks for one of them: checks that the command line names one
// file and runs it. Returns the exit code: 0; 1 when the input could not be
// read, the picture or the table could not be written, or the table has
// problems (the output untouched); 2 when the save of --import failed; 255
// for a refused command line. nullopt when none was asked for.
std::optional<int> one_file_run(const Options& options);
