// The two runs that convert between a position file and a table, without
// editing: the same reader and writer as the editor, and the table stages.
#pragma once

#include <string>

#include "interchange/position_csv.h"

// What an import or export does besides converting.
struct TableRun {
  interchange::TableRules rules;   // import: how rows are matched, and the fill
  bool tell_placements = false;    // import: a line on how far the rows by x and y moved
  std::string report_path;         // import: where each row went, as CSV; empty: no report
  bool mirror = false;             // the other eye's pattern
};

// Reads the position file `input` and writes its table to `table` ("-":
// standard output); returns the exit code: 0, or 1 when either failed.
int export_sequence(const std::string& input, const std::string& table);
int export_sequence(const std::string& input, const std::string& table, const TableRun& run);

// Reads the table `table` and saves its codes to the position file `output`
// as the editor saves; returns the exit code: 0, 1 when the table has
// problems (`output` untouched), or 2 when a save failed. The report is
// saved before the output, so that a failed report leaves the output alone.
int import_sequence(const std::string& table, const std::string& output);
int import_sequence(const std::string& table, const std::string& output, const TableRun& run);
