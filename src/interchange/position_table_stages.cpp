// The table stages on the shared state: pos and rec to a table, a table to
// rec. The table itself is in position_csv.cpp.
#include "interchange/position_table_stages.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "interchange/position_csv.h"
#include "model/shared_state.h"
#include "os/readers.h"
#include "os/save.h"

namespace {

bool write_to_standard_output(const std::string& text, std::string& reason) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  if (!written) reason = "standard output: " + os::reason_of(errno);
  return written;
}

}  // namespace

std::int16_t write_position_table() {
  const std::string text = interchange::format_table(places_of_positions(), {rec.get(), position_count});
  std::string reason;
  const bool saved = ofile == "-" ? write_to_standard_output(text, reason) : os::replace_file(ofile, text, reason);
  if (saved) return 0;
  std::fprintf(stderr, "morvilka: the table was not written (%s); check the name and the free space.\n",
               reason.c_str());
  return -1;
}

std::int16_t read_position_table() {
  std::string bytes;
  std::string reason;
  if (!os::read_whole_file(ifile, bytes, reason)) {
    std::fprintf(stderr, "%s: cannot be read (%s)\n", ifile.c_str(), reason.c_str());
    return -1;
  }
  const interchange::ParsedTable table = interchange::parse_table(bytes, places_of_positions());
  for (const interchange::TableProblem& problem : table.problems) {
    std::fprintf(stderr, "%s:%d: %s\n", ifile.c_str(), problem.line, problem.what.c_str());
  }
  if (!table.problems.empty()) return -1;
  for (int record = 0; record < position_count; ++record) {
    rec[static_cast<std::size_t>(record)] = table.codes.at(static_cast<std::size_t>(record));
  }
  return 0;
}
