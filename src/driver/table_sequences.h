// The two runs that convert between a position file and a table, without
// editing: the same reader and writer as the editor, and the table stages.
#pragma once

#include <string>

// Reads the position file `input` and writes its table to `table` ("-":
// standard output); returns the exit code: 0, or 1 when either failed.
int export_sequence(const std::string& input, const std::string& table);

// Reads the table `table` and saves its codes to the position file `output`
// as the editor saves; returns the exit code: 0, 1 when the table has
// problems (`output` untouched), or 2 when the save failed.
int import_sequence(const std::string& table, const std::string& output);
