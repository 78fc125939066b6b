// Any bytes as a table to import, with import rules taken from the first
// byte: either problems, each on a line of the table and at most the listed
// number of them (the rest counted), or codes that the position file's
// writer saves and its reader reads back unchanged, and whose table exported
// again imports to the same codes. Every row placed by x and y lies within
// the snap of its position; a full pattern mirrored twice is itself, and its
// summary and its changes against its mirror agree.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "interchange/grid_placing.h"
#include "interchange/pattern_tables.h"
#include "interchange/position_csv.h"
#include "interchange/position_table_stages.h"
#include "model/patterns.h"
#include "model/position_file.h"
#include "model/shared_state.h"

namespace {

// The first byte: bits 0-1 the snap, bits 2-4 the fill (0: none, else type
// value - 1), bit 5 the mirror, bit 6 one-to-one placing, bit 7 rows on the
// vertical meridian left out.
struct Rules {
  interchange::TableRules table;
  bool mirror = false;
};

Rules rules_of(std::uint8_t byte) {
  constexpr std::array<double, 4> snaps_deg = {interchange::match_tolerance_deg, 1.0, 3.0, 5.0};
  Rules rules;
  rules.table.snap_deg = snaps_deg.at(byte & 3U);
  rules.table.snap_text = std::to_string(rules.table.snap_deg);
  const unsigned fill = (byte >> 2U) & 7U;
  if (fill != 0) rules.table.fill_type = static_cast<std::int16_t>(fill - 1);
  rules.mirror = (byte & 32U) != 0;
  rules.table.one_to_one = (byte & 64U) != 0;
  rules.table.leave_out_meridian = (byte & 128U) != 0;
  return rules;
}

void check_placements(const interchange::ParsedTable& table, const std::vector<interchange::Place>& places,
                      double snap_deg) {
  // One per position at most, however many rows a table repeats.
  if (table.placements.size() > position_count) std::abort();
  for (const interchange::Placement& placed : table.placements) {
    if (placed.record < 0 || placed.record >= position_count) std::abort();
    const interchange::Point at = interchange::point_of(places.at(static_cast<std::size_t>(placed.record)));
    const double distance_deg = std::hypot(at.x_deg - placed.given.x_deg, at.y_deg - placed.given.y_deg);
    if (placed.by_place && (!interchange::within_snap(distance_deg, snap_deg) || std::abs(distance_deg - placed.distance_deg) > 1e-9)) {
      std::abort();
    }
  }
}

// Mirrored twice gives the codes back; the summary's counts add up, and the
// changes against the mirror are the positions that disagree with their twin.
void check_mirror(const std::array<std::int16_t, position_count>& codes) {
  std::array<std::int16_t, position_count> mirrored = codes;
  const Twins twins = mirror_twins();
  mirror_codes(mirrored, twins);
  std::array<std::int16_t, position_count> twice = mirrored;
  mirror_codes(twice, twins);
  if (twice != codes) std::abort();
  const std::vector<TypeCounts> rows = summarise(codes);
  for (const TypeCounts& row : rows) {
    int counted = row.other;
    for (const int count : row.types) counted += count;
    if (counted != row.positions) std::abort();
  }
  if (rows.front().positions != position_count) std::abort();
  const auto changed = changed_records(codes, mirrored);
  if (static_cast<int>(changed.size()) != position_count - rows.back().positions) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!pos) allocate_state_for_fuzzing();
  static const std::vector<interchange::Place> places = places_of_positions();
  if (size == 0) return 0;
  const Rules rules = rules_of(data[0]);

  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const interchange::ParsedTable table = interchange::parse_table(bytes, places, rules.table);
  check_placements(table, places, rules.table.snap_deg);
  if (table.odd_type_lines.size() > interchange::listed_odd_type_lines ||
      static_cast<std::size_t>(table.odd_type_rows) < table.odd_type_lines.size()) {
    std::abort();
  }
  // Only problems beyond those listed are counted.
  if (table.problems.empty() && table.unlisted_problems != 0) std::abort();
  if (!table.problems.empty()) {
    const auto line_count = static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n') +
                                             std::count(bytes.begin(), bytes.end(), '\r') + 1);
    if (table.problems.size() > interchange::listed_problem_count) std::abort();
    if (table.unlisted_problems > 0 && table.problems.size() != interchange::listed_problem_count) std::abort();
    for (const interchange::TableProblem& problem : table.problems) {
      if (problem.line < 1 || problem.line > line_count || problem.what.empty()) std::abort();
    }
    return 0;
  }

  std::copy(table.codes.begin(), table.codes.end(), rec.get());
  // Saved as a run with one name saves a new file.
  ofile = (scratch_folder_for_fuzzing() / "imported.dat").string();
  remove_saved_for_fuzzing(ofile);
  input_state = InputState{};
  if (check_new_position_file() != 0) std::abort();
  if (write_position_file() != 0) std::abort();
  std::fill(rec.get(), rec.get() + position_count, std::int16_t{0});
  ifile = ofile;
  if (read_position_file() != 0) std::abort();
  if (!std::equal(table.codes.begin(), table.codes.end(), rec.get())) std::abort();

  const std::string exported = interchange::format_table(places, {rec.get(), position_count});
  const interchange::ParsedTable again = interchange::parse_table(exported, places);
  if (!again.problems.empty() || again.codes != table.codes) std::abort();
  if (rules.mirror) check_mirror(table.codes);
  return 0;
}
