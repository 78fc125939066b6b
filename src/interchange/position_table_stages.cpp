// The table stages on the shared state: pos and rec to a table, a table to
// rec. The table itself is in position_csv.cpp. A table comes from anywhere,
// so what it holds is never echoed to the terminal as it is: see printable.
#include "interchange/position_table_stages.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/pattern_tables.h"
#include "interchange/position_csv.h"
#include "model/shared_state.h"
#include "model/utf8_text.h"
#include "os/readers.h"
#include "os/report.h"
#include "os/save.h"

namespace {

// Far above any real table (190 rows of a few numbers each), so that only an
// endless device or a file that is no table comes near it.
constexpr std::size_t max_table_mib = 64;
constexpr std::size_t max_table_bytes = max_table_mib * 1024 * 1024;

// "line 5", "lines 5, 9" or "the first on lines 5, 9, 12" of `count` rows.
std::string lines_of(int count, const std::vector<int>& lines) {
  std::string listed;
  for (const int line : lines) listed += (listed.empty() ? "" : ", ") + std::to_string(line);
  const bool all_listed = static_cast<std::size_t>(count) == lines.size();
  return (count == 1 ? "line " : all_listed ? "lines " : "the first on lines ") + listed;
}

// Types outside 0 to 6 are kept, but the user hears where they are.
std::string odd_types_note(const interchange::ParsedTable& table) {
  const bool one = table.odd_type_rows == 1;
  return std::to_string(table.odd_type_rows) + (one ? " row has a type" : " rows have types") + " outside 0 to 6 (" +
         lines_of(table.odd_type_rows, table.odd_type_lines) + "); " + (one ? "it is" : "they are") + " kept as given";
}

// The rows on the vertical meridian that were left out.
std::string left_out_note(const interchange::ParsedTable& table) {
  const bool one = table.left_out_rows == 1;
  return std::to_string(table.left_out_rows) + (one ? " row lies" : " rows lie") + " on the vertical meridian and " +
         (one ? "was" : "were") + " left out (" + lines_of(table.left_out_rows, table.left_out_lines) + ")";
}

// `text` with every byte that could drive a terminal (control characters,
// ESC and so every escape sequence, DEL, NUL) or that is no UTF-8 shown as \xNN.
std::string printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.front());
    std::size_t length = printable_char_length(text);
    if (length > 0) {
      shown.append(text.substr(0, length));
    } else {
      constexpr std::string_view hex = "0123456789ABCDEF";
      shown += "\\x";
      shown += hex.at(byte >> 4U);
      shown += hex.at(byte & 0x0FU);
      length = 1;
    }
    text.remove_prefix(length);
  }
  return shown;
}

}  // namespace

bool save_text(const std::string& path, const std::string& text, std::string_view what) {
  std::string reason;
  const bool to_standard_output = path == "-";
  const bool saved = to_standard_output ? os::write_output(text, reason) : os::replace_file(path, text, reason);
  if (!saved) {
    // Standard output has no name to check, and its reason says all there is.
    const std::string advice = to_standard_output ? "" : "; check the name and the free space";
    os::explain("the " + std::string(what) + " was not written (" + reason + ")" + advice + ".");
  } else if (!reason.empty()) {
    // A file of the save's own that could not be removed again.
    os::explain(reason);
  }
  return saved;
}

std::int16_t write_position_table(const interchange::TableChoice& choice, interchange::Separator separator) {
  const std::string text = interchange::format_table(places_of_positions(), {rec.get(), position_count}, choice);
  return save_text(ofile, interchange::with_separator(text, separator), "table") ? 0 : -1;
}

std::int16_t read_table_file(const std::string& path, TableImport& import) {
  std::string bytes;
  std::string reason;
  // One byte past the limit tells a table at the limit from a longer one.
  if (!os::read_whole_file(path, bytes, reason, max_table_bytes + 1)) {
    os::note(path + ": cannot be read (" + reason + ")\n");
    return -1;
  }
  if (bytes.size() > max_table_bytes) {
    os::explain(path + " is larger than " + std::to_string(max_table_mib) +
                " MiB, the most a table may hold; it was not read further");
    return -1;
  }
  interchange::ParsedTable table = interchange::parse_table(bytes, places_of_positions(), import.rules);
  for (const interchange::TableProblem& problem : table.problems) {
    os::note(path + ":" + std::to_string(problem.line) + ": " + printable(problem.what) + "\n");
  }
  if (table.unlisted_problems > 0) {
    os::explain(path + ": " + std::to_string(table.unlisted_problems) + " more " +
                (table.unlisted_problems == 1 ? "problem" : "problems") + " not listed");
  }
  if (!table.problems.empty()) return -1;
  if (table.odd_type_rows > 0) os::explain(path + ": " + odd_types_note(table));
  if (table.left_out_rows > 0) os::explain(path + ": " + left_out_note(table));
  if (import.tell_placements) {
    const std::string summary = interchange::placement_summary(table.placements, import.rules.one_to_one);
    if (!summary.empty()) os::explain(summary);
  }
  import.codes = table.codes;
  import.placements = std::move(table.placements);
  return 0;
}

std::int16_t read_position_table(TableImport& import) {
  if (read_table_file(ifile, import) != 0) return -1;
  std::copy(import.codes.begin(), import.codes.end(), rec.get());
  return 0;
}
