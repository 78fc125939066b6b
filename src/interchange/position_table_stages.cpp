// The table stages on the shared state: pos and rec to a table, a table to
// rec. The table itself is in position_csv.cpp.
#include "interchange/position_table_stages.h"

#include <string>
#include <string_view>
#include <vector>

#include "interchange/pattern_tables.h"
#include "interchange/position_csv.h"
#include "model/shared_state.h"
#include "os/readers.h"
#include "os/report.h"
#include "os/save.h"

namespace {

// Types outside 0 to 6 are kept, but the user hears where they are.
std::string odd_types_note(const interchange::ParsedTable& table) {
  const bool one = table.odd_type_rows == 1;
  std::string lines;
  for (const int line : table.odd_type_lines) lines += (lines.empty() ? "" : ", ") + std::to_string(line);
  const bool all_listed = static_cast<std::size_t>(table.odd_type_rows) == table.odd_type_lines.size();
  return std::to_string(table.odd_type_rows) + (one ? " row has a type" : " rows have types") +
         " outside 0 to 6 (" + (one ? "line " : all_listed ? "lines " : "the first on lines ") + lines + "); " +
         (one ? "it is" : "they are") + " kept as given";
}

}  // namespace

bool save_text(const std::string& path, const std::string& text, std::string_view what) {
  std::string reason;
  const bool saved = path == "-" ? os::write_output(text, reason) : os::replace_file(path, text, reason);
  if (!saved) {
    os::explain("the " + std::string(what) + " was not written (" + reason + "); check the name and the free space.");
  }
  return saved;
}

std::int16_t write_position_table() {
  const std::string text = interchange::format_table(places_of_positions(), {rec.get(), position_count});
  return save_text(ofile, text, "table") ? 0 : -1;
}

std::int16_t read_position_table() {
  TableImport import;
  return read_position_table(import);
}

std::int16_t read_position_table(TableImport& import) {
  std::string bytes;
  std::string reason;
  if (!os::read_whole_file(ifile, bytes, reason)) {
    os::note(ifile + ": cannot be read (" + reason + ")\n");
    return -1;
  }
  interchange::ParsedTable table = interchange::parse_table(bytes, places_of_positions(), import.rules);
  for (const interchange::TableProblem& problem : table.problems) {
    os::note(ifile + ":" + std::to_string(problem.line) + ": " + problem.what + "\n");
  }
  if (table.unlisted_problems > 0) {
    os::explain(ifile + ": " + std::to_string(table.unlisted_problems) + " more " +
                (table.unlisted_problems == 1 ? "problem" : "problems") + " not listed");
  }
  if (!table.problems.empty()) return -1;
  if (table.odd_type_rows > 0) os::explain(ifile + ": " + odd_types_note(table));
  if (import.tell_placements) {
    const std::string summary = interchange::placement_summary(table.placements);
    if (!summary.empty()) os::explain(summary);
  }
  for (int record = 0; record < position_count; ++record) {
    rec[static_cast<std::size_t>(record)] = table.codes.at(static_cast<std::size_t>(record));
  }
  import.placements = std::move(table.placements);
  return 0;
}
