// Any bytes as a table to import: either problems, each on a line of the
// table (at most the first 20, and a count of all), or codes that the position file's writer saves and its reader reads
// back unchanged, and whose table exported again imports to the same codes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "interchange/position_csv.h"
#include "interchange/position_table_stages.h"
#include "model/position_file.h"
#include "model/shared_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!pos) allocate_state_for_fuzzing();
  static const std::vector<interchange::Place> places = places_of_positions();

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const interchange::ParsedTable table = interchange::parse_table(bytes, places);
  // The first problems are shown and the rest only counted.
  if (table.problems.size() > interchange::max_reported_problems || table.problem_count < table.problems.size() ||
      table.problems.empty() != (table.problem_count == 0)) {
    std::abort();
  }
  if (!table.problems.empty()) {
    const auto line_count = static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n') +
                                             std::count(bytes.begin(), bytes.end(), '\r') + 1);
    for (const interchange::TableProblem& problem : table.problems) {
      if (problem.line < 1 || problem.line > line_count || problem.what.empty()) std::abort();
    }
    return 0;
  }

  std::copy(table.codes.begin(), table.codes.end(), rec.get());
  ofile = (scratch_folder_for_fuzzing() / "imported.dat").string();
  if (write_position_file() != 0) std::abort();
  std::fill(rec.get(), rec.get() + position_count, std::int16_t{0});
  ifile = ofile;
  if (read_position_file() != 0) std::abort();
  if (!std::equal(table.codes.begin(), table.codes.end(), rec.get())) std::abort();

  const std::string exported = interchange::format_table(places, {rec.get(), position_count});
  const interchange::ParsedTable again = interchange::parse_table(exported, places);
  if (!again.problems.empty() || again.codes != table.codes) std::abort();
  return 0;
}
