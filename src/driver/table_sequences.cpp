// --export and --import: a position file to a table and back, each a short
// fixed run of stages on the shared state, as the editing run is.
#include "driver/table_sequences.h"

#include "driver/exit_codes.h"
#include "interchange/position_table_stages.h"
#include "model/position_file.h"
#include "model/position_table.h"
#include "model/shared_state.h"
#include "os/report.h"

int export_sequence(const std::string& input, const std::string& table) {
  ifile = input;
  ofile = table;
  if (!allocate_shared_state()) return exit_refused;
  fill_position_layout();
  const bool read = read_position_file() == 0;
  // The reading stage has said why.
  if (!read) os::explain("no table written.");
  const bool written = read && write_position_table() == 0;
  release_shared_state();
  return written ? exit_ok : exit_failed;
}

int import_sequence(const std::string& table, const std::string& output) {
  ifile = table;
  ofile = output;
  if (!allocate_shared_state()) return exit_refused;
  fill_position_layout();
  int exit_code = exit_failed;
  if (read_position_table() == 0) exit_code = write_position_file() == 0 ? exit_ok : exit_save_failed;
  release_shared_state();
  return exit_code;
}
