// The table stages on the shared state: pos and rec to a table, a table to
// rec. The table itself is in position_csv.cpp. A table comes from anywhere,
// so what it holds is never echoed to the terminal as it is: see printable.
#include "interchange/position_table_stages.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "interchange/position_csv.h"
#include "model/shared_state.h"
#include "os/readers.h"
#include "os/save.h"
#include "os/streams.h"

namespace {

// Far above any real table (190 rows of a few numbers each), so that only an
// endless device or a file that is no table comes near it.
constexpr std::size_t max_table_mib = 64;
constexpr std::size_t max_table_bytes = max_table_mib * 1024 * 1024;

bool write_to_standard_output(const std::string& text, std::string& reason) {
  if (os::standard_output_was_closed()) {
    reason = "standard output was closed when the program started";
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  if (!written) reason = "standard output: " + os::reason_of(errno);
  return written;
}

// The length of the well-formed UTF-8 sequence of a printable character at
// the start of `text` (two to four bytes, no C1 control, no overlong form or
// surrogate), or 0.
std::size_t printable_sequence_length(std::string_view text) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned int code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0FU;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07U;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t at = 1; at < length; ++at) {
    if ((byte(at) & 0xC0U) != 0x80U) return 0;
    code_point = (code_point << 6U) | (byte(at) & 0x3FU);
  }
  constexpr std::array<unsigned int, 5> smallest = {0, 0, 0x80, 0x800, 0x10000};
  const bool overlong = code_point < smallest.at(length);
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  const bool c1_control = code_point >= 0x80 && code_point <= 0x9F;
  return overlong || surrogate || c1_control || code_point > 0x10FFFF ? 0 : length;
}

// `text` with every byte that could drive a terminal (control characters,
// ESC and so every escape sequence, DEL, NUL) or that is no UTF-8 shown as \xNN.
std::string printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.front());
    std::size_t length = byte >= 0x20 && byte < 0x7F ? 1 : printable_sequence_length(text);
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
  const bool saved = ofile == "-" ? write_to_standard_output(text, reason) : os::replace_file(ofile, text, reason);
  if (saved) {
    // A file of the save's own that could not be removed again.
    if (!reason.empty()) os::explain(reason);
    return 0;
  }
  os::explain("the table was not written (" + reason + "); check the name and the free space.");
  return -1;
}

std::int16_t read_position_table() {
  std::string bytes;
  std::string reason;
  // One byte past the limit tells a table at the limit from a longer one.
  if (!os::read_whole_file(ifile, bytes, reason, max_table_bytes + 1)) {
    std::fprintf(stderr, "%s: cannot be read (%s)\n", ifile.c_str(), reason.c_str());
    return -1;
  }
  if (bytes.size() > max_table_bytes) {
    os::explain(ifile + " is larger than " + std::to_string(max_table_mib) +
                " MiB, the most a table may hold; it was not read further");
    return -1;
  }
  const interchange::ParsedTable table = interchange::parse_table(bytes, places_of_positions());
  for (const interchange::TableProblem& problem : table.problems) {
    std::fprintf(stderr, "%s:%d: %s\n", ifile.c_str(), problem.line, printable(problem.what).c_str());
  }
  if (table.problem_count > table.problems.size()) {
    os::explain(ifile + ": " + std::to_string(table.problem_count - table.problems.size()) +
                " more problems, not shown; mend these and import again to see them");
  }
  if (table.problem_count > 0) return -1;
  for (int record = 0; record < position_count; ++record) {
    rec[static_cast<std::size_t>(record)] = table.codes.at(static_cast<std::size_t>(record));
  }
  return 0;
}
