// The table stages on the shared state: pos and rec to a table, a table to
// rec. The table itself is in position_csv.cpp.
#include "interchange/position_table_stages.h"

#include <string>
#include <vector>

#include "interchange/position_csv.h"
#include "model/shared_state.h"
#include "os/readers.h"
#include "os/report.h"
#include "os/save.h"

std::vector<interchange::Place> places_of_positions() {
  std::vector<interchange::Place> places;
  places.reserve(position_count);
  for (int record = 0; record < position_count; ++record) {
    const PositionRecord& position = *pos[static_cast<std::size_t>(record)];
    places.push_back({position.radius, position.angle});
  }
  return places;
}

std::int16_t write_position_table() {
  const std::string text = interchange::format_table(places_of_positions(), {rec.get(), position_count});
  std::string reason;
  const bool saved = ofile == "-" ? os::write_output(text, reason) : os::replace_file(ofile, text, reason);
  if (saved) return 0;
  os::explain("the table was not written (" + reason + "); check the name and the free space.");
  return -1;
}

std::int16_t read_position_table() {
  std::string bytes;
  std::string reason;
  if (!os::read_whole_file(ifile, bytes, reason)) {
    os::note(ifile + ": cannot be read (" + reason + ")\n");
    return -1;
  }
  const interchange::ParsedTable table = interchange::parse_table(bytes, places_of_positions());
  for (const interchange::TableProblem& problem : table.problems) {
    os::note(ifile + ":" + std::to_string(problem.line) + ": " + problem.what + "\n");
  }
  if (!table.problems.empty()) return -1;
  for (int record = 0; record < position_count; ++record) {
    rec[static_cast<std::size_t>(record)] = table.codes.at(static_cast<std::size_t>(record));
  }
  return 0;
}
