// Formatting of the pattern runs' tables. The counts and the changes come
// from model/patterns.cpp; this is only their text.
#include "interchange/pattern_tables.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace interchange {

namespace {

// Builds each table as one string, header line first. Summaries of one file or many become a
// single table of fields, which is then printed either as CSV or as aligned text, so both forms
// carry the same values. Changes and placements are appended straight to the text, with record
// numbers indexing the places. Rows are written field by field, so their order has to follow the
// header constants.
constexpr int summary_decimals = 2;
// positions, type0 to type6 and other: the columns of counts, at the end of a summary row.
constexpr std::size_t count_columns = 9;

// The fields of one summary row after group and value.
std::vector<std::string> count_fields(const TypeCounts& row) {
  // The order has to match summary_header after group and value, and the number of fields has to
  // equal count_columns, by which text_of finds the columns to align right.
  std::vector<std::string> fields = {std::to_string(row.positions)};
  for (const int count : row.types) fields.push_back(std::to_string(count));
  fields.push_back(std::to_string(row.other));
  return fields;
}

// Text wider than the column comes back whole; the comparison keeps the unsigned subtraction from
// wrapping around. "12" at width 5 gets three blanks, in front when it goes to the right.
std::string padded(std::string_view text, std::size_t width, bool to_the_right) {
  const std::string blanks(width > text.size() ? width - text.size() : 0, ' ');
  return to_the_right ? blanks + std::string(text) : std::string(text) + blanks;
}

}  // namespace

// Each record in `changed` indexes `places`, `a` and `b` alike, so it must be zero or more and
// below the size of all three.
std::string format_diff(std::span<const Place> places, std::span<const std::int16_t> changed,
                        std::span<const std::int16_t> a, std::span<const std::int16_t> b) {
  std::string text(diff_header);
  text += '\n';
  for (const std::int16_t record : changed) {
    const auto index = static_cast<std::size_t>(record);
    append_position_fields(text, index, places[index]);
    text += ',';
    append_number(text, static_cast<long long>(a[index]));
    text += ',';
    append_number(text, static_cast<long long>(b[index]));
    text += '\n';
  }
  return text;
}

namespace {

// The summary as a table of fields, header first: a file column when there are many files.
using FieldTable = std::vector<std::vector<std::string>>;

FieldTable summary_fields(std::span<const FileSummary> files, bool file_column) {
  // The header row exists from the start, so text_of can read table.front() even when there are no
  // files.
  FieldTable table(1);
  if (file_column) table.front().emplace_back("file");
  for (std::string_view header = summary_header; !header.empty();) {
    // At the last name find returns npos, which min turns into the rest of the header; removing it
    // leaves the view empty and ends the loop. The first round finds the comma at 5, takes "group"
    // and drops 6 characters.
    const std::size_t comma = std::min(header.find(','), header.size());
    table.front().emplace_back(header.substr(0, comma));
    header.remove_prefix(std::min(comma + 1, header.size()));
  }
  for (const FileSummary& file : files) {
    for (const TypeCounts& row : file.rows) {
      std::vector<std::string> line;
      if (file_column) line.push_back(file.file);
      line.push_back(row.group);
      line.push_back(row.value);
      // The fields are a temporary that lives until the loop ends, so its strings can be moved
      // out.
      for (std::string& field : count_fields(row)) line.push_back(std::move(field));
      table.push_back(std::move(line));
    }
  }
  return table;
}

// A CSV field: quoted when it holds a separator, a quote or a line break.
std::string csv_field(const std::string& field) {
  // Other fields stay bare. A quote inside a quoted field is doubled: a"b,c becomes "a""b,c".
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (const char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string csv_of(const FieldTable& table) {
  std::string text;
  for (const auto& line : table) {
    for (std::size_t column = 0; column < line.size(); ++column) {
      if (column > 0) text += ',';
      text += csv_field(line[column]);
    }
    text += '\n';
  }
  return text;
}

// Aligned columns: the names to the left, the counts (the last 9) to the right.
std::string text_of(const FieldTable& table) {
  // Sized by the header row, so a line with more fields than the header makes widths.at throw.
  std::vector<std::size_t> widths(table.front().size(), 0);
  for (const auto& line : table) {
    for (std::size_t column = 0; column < line.size(); ++column) {
      widths.at(column) = std::max(widths.at(column), line[column].size());
    }
  }
  // The summary header has 11 names, so the counts begin at column 2, or at 3 when a file column
  // comes first.
  const std::size_t first_count = widths.size() - count_columns;
  std::string text;
  for (const auto& line : table) {
    std::string printed;
    for (std::size_t column = 0; column < line.size(); ++column) {
      if (column > 0) printed += "  ";
      printed += padded(line[column], widths.at(column), column >= first_count);
    }
    // Drops the padding at the line's end. For a line of blanks alone find_last_not_of gives npos,
    // and adding 1 wraps it to 0, which erases the whole line.
    printed.erase(printed.find_last_not_of(' ') + 1);
    text += printed + '\n';
  }
  return text;
}

// Copies the rows into a one-file list so that a single summary takes the same path as many; the
// empty name is not printed, as its callers ask for no file column.
std::vector<FileSummary> alone(std::span<const TypeCounts> rows) {
  return {FileSummary{"", std::vector<TypeCounts>(rows.begin(), rows.end())}};
}

}  // namespace

std::string format_summary_csv(std::span<const TypeCounts> rows) { return csv_of(summary_fields(alone(rows), false)); }

std::string format_summary_text(std::span<const TypeCounts> rows) {
  return text_of(summary_fields(alone(rows), false));
}

std::string format_summaries_csv(std::span<const FileSummary> files) { return csv_of(summary_fields(files, true)); }

std::string format_summaries_text(std::span<const FileSummary> files) {
  return text_of(summary_fields(files, true));
}

std::string format_placements(std::span<const Place> places, std::span<const Placement> placements) {
  std::string text(placement_header);
  text += '\n';
  for (const Placement& placed : placements) {
    const Place& place = places[static_cast<std::size_t>(placed.record)];
    // Shortest forms: the line and the record come out as whole numbers.
    const std::array<double, 6> fields = {static_cast<double>(placed.line), placed.given.x_deg, placed.given.y_deg,
                                          static_cast<double>(placed.record), place.eccentricity_deg,
                                          place.direction_deg};
    for (const double field : fields) {
      append_number(text, field);
      text += ',';
    }
    // Unlike the fields before it, the distance gets a fixed number of decimals.
    append_number(text, placed.distance_deg, point_decimals);
    text += ',';
    // Spaces instead of commas keep all tied records in one CSV field, which is empty when there
    // are none.
    for (std::size_t other = 0; other < placed.tied_with.size(); ++other) {
      if (other > 0) text += ' ';
      append_number(text, static_cast<long long>(placed.tied_with[other]));
    }
    text += '\n';
  }
  return text;
}

std::string placement_summary(std::span<const Placement> placements, bool one_to_one) {
  std::vector<double> distances_deg;
  std::size_t tied = 0;
  double total_deg = 0.0;
  for (const Placement& placed : placements) {
    // Rows not placed by x and y count towards neither the number of rows nor the distances, total
    // and ties.
    if (!placed.by_place) continue;
    distances_deg.push_back(placed.distance_deg);
    total_deg += placed.distance_deg;
    if (!placed.tied_with.empty()) ++tied;
  }
  // Must come before front, back and the median, which need at least one distance.
  if (distances_deg.empty()) return {};
  std::sort(distances_deg.begin(), distances_deg.end());
  // For 1, 2, 4, 9 the middle is 2 and the median the mean of entries 1 and 2, which is 3; for
  // five distances it is entry 2 itself.
  const std::size_t middle = distances_deg.size() / 2;
  const double median_deg = distances_deg.size() % 2 == 1
                                ? distances_deg[middle]
                                : (distances_deg[middle - 1] + distances_deg[middle]) / 2;
  std::string text = std::to_string(distances_deg.size()) + (distances_deg.size() == 1 ? " row" : " rows") +
                     (one_to_one ? " placed one to one, " : " placed, ");
  // After the sort the first and last entries are the least and the greatest distance.
  append_number(text, distances_deg.front(), summary_decimals);
  text += " to ";
  append_number(text, distances_deg.back(), summary_decimals);
  text += " degrees from the given points, median ";
  append_number(text, median_deg, summary_decimals);
  if (one_to_one) {
    text += ", total ";
    append_number(text, total_deg, summary_decimals);
  }
  if (tied > 0) text += ", " + std::to_string(tied) + " of them tied";
  return text;
}

}  // namespace interchange
