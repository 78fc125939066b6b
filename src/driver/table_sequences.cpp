// --export and --import: a position file to a table and back, each a short
// fixed run of stages on the shared state, as the editing run is.
#include "driver/table_sequences.h"

#include <cstdio>

#include "driver/exit_codes.h"
#include "interchange/pattern_tables.h"
#include "interchange/position_table_stages.h"
#include "model/patterns.h"
#include "model/position_file.h"
#include "model/position_table.h"
#include "model/shared_state.h"

int export_sequence(const std::string& input, const std::string& table) { return export_sequence(input, table, {}); }

// The stages take no file names as arguments: they work on the shared state, so ifile and ofile
// are set before the first of them runs.
int export_sequence(const std::string& input, const std::string& table, const TableRun& run) {
  ifile = input;
  ofile = table;
  if (!allocate_shared_state()) return exit_refused;
  fill_position_layout();
  // Mirroring changes the codes in memory after a successful read; if either step fails, the &&
  // below skips the table's writing stage.
  const bool read = read_position_file() == 0 && (!run.mirror || mirror_shared_codes() == 0);
  // The reading stage has said why.
  if (!read) std::fputs("morvilka: no table written.\n", stderr);
  const bool written = read && write_position_table() == 0;
  release_shared_state();
  return written ? exit_ok : exit_failed;
}

int import_sequence(const std::string& table, const std::string& output) { return import_sequence(table, output, {}); }

int import_sequence(const std::string& table, const std::string& output, const TableRun& run) {
  ifile = table;
  ofile = output;
  if (!allocate_shared_state()) return exit_refused;
  fill_position_layout();
  int exit_code = exit_failed;
  TableImport import;
  // The text decides whether a snap was given, because snap_deg is 0.0 by default; without it the
  // import's own default rules stand.
  if (!run.snap_text.empty()) {
    import.rules.snap_deg = run.snap_deg;
    import.rules.snap_text = run.snap_text;
    import.tell_placements = true;
  }
  import.rules.fill_type = run.fill_type;
  // Snap and fill act during the read, so mirroring comes after them, and the placements reported
  // below are those of the rows before mirroring.
  if (read_position_table(import) == 0 && (!run.mirror || mirror_shared_codes() == 0)) {
    const bool reported = run.report_path.empty() ||
                          save_text(run.report_path,
                                    interchange::format_placements(places_of_positions(), import.placements),
                                    "report");
    // A failed report skips the write, and both failures give exit_save_failed; exit_failed is
    // left for a failed read or mirroring.
    exit_code = reported && write_position_file() == 0 ? exit_ok : exit_save_failed;
  }
  release_shared_state();
  return exit_code;
}
