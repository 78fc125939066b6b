// The two runs that convert between a position file and a table, without
// editing: the same reader and writer as the editor, and the table stages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What an import or export does besides converting. (The page's build has no
// tables, so this header names nothing of interchange/.)
struct TableRun {
  std::string snap_text;                   // import: --snap as written; empty: the exact match of 0.05 degrees
  double snap_deg = 0.0;
  std::optional<std::int16_t> fill_type;   // import: the type of positions no row names
  std::string report_path;                 // import: where each row went, as CSV; empty: no report
  bool mirror = false;                     // the other eye's pattern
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
