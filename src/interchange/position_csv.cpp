// The table of positions read back in (writing is plain formatting, in
// position_table_format.cpp). Reading has two steps, row by row: RowCollector
// turns the bytes into rows of fields with their line numbers (libcsv does
// the CSV, strictly), and TableSink finds the columns by the header and
// checks each row against the position table as it comes. Start reading at
// parse_table.
#include "interchange/position_csv.h"

#include <csv.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>
#include <new>
#include <optional>
#include <system_error>

#include "interchange/grid_placing.h"
#include "interchange/table_encoding.h"
#include "model/decimal_text.h"
#include "model/position_file.h"

namespace interchange {

namespace {

using position_file::digit_zero;
// The type of a record past the end of a short file: no character.
constexpr int past_end_type = position_file::past_end_code;
// The types whose character the position file holds: bytes 0 to 255.
constexpr int lowest_type = 0 - digit_zero;
constexpr int highest_type = 255 - digit_zero;
// The types the chart shows; others are kept, and counted.
constexpr int highest_plain_type = 6;

// Types with a character that reading a position file does not deliver back.
struct RefusedType {
  int type = 0;
  std::string_view why;
};
constexpr std::array<RefusedType, 2> refused_types = {{
    {position_file::carriage_return - digit_zero, "would be written as a carriage return, which reading the file skips"},
    {position_file::ctrl_z - digit_zero, "would be written as Ctrl-Z, which ends the file when it is read"},
}};

// --- splitting the bytes into rows ---

struct Row {
  int line = 0;                      // where the row begins
  std::vector<std::string> fields;
};

// libcsv's parser in strict mode: a stray quote or an unclosed quoted field is an error.
class CsvParser {
 public:
  explicit CsvParser(char separator) {
    if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
    csv_set_delim(&parser_, static_cast<unsigned char>(separator));
  }
  CsvParser(const CsvParser&) = delete;
  CsvParser& operator=(const CsvParser&) = delete;
  CsvParser(CsvParser&&) = delete;
  CsvParser& operator=(CsvParser&&) = delete;
  ~CsvParser() { csv_free(&parser_); }
  csv_parser* get() { return &parser_; }

 private:
  csv_parser parser_{};
};

// How the splitting ended: where the last line is, and a syntax error if there was one.
struct SplitEnd {
  std::optional<TableProblem> syntax_error;
  int last_line = 1;
};

// Takes the rows one by one as they are split, so that a table of any length
// needs no more memory than its longest row.
class RowSink {
 public:
  RowSink() = default;
  RowSink(const RowSink&) = delete;
  RowSink& operator=(const RowSink&) = delete;
  RowSink(RowSink&&) = delete;
  RowSink& operator=(RowSink&&) = delete;
  virtual ~RowSink() = default;
  virtual void take(Row row) = 0;
  // False once no further row can change the outcome.
  [[nodiscard]] virtual bool wants_more() const = 0;
};

// Hands libcsv's fields and row ends to a RowSink, and knows on which line each row began.
class RowCollector {
 public:
  static void on_field(void* text, std::size_t size, void* self) {
    auto& collector = *static_cast<RowCollector*>(self);
    collector.fields_.emplace_back(size == 0 ? std::string() : std::string(static_cast<const char*>(text), size));
  }
  static void on_row_end(int /*terminator*/, void* self) {
    auto& collector = *static_cast<RowCollector*>(self);
    collector.sink_.take({collector.row_line_, std::move(collector.fields_)});
    collector.fields_.clear();
    collector.in_row_ = false;
  }

  RowCollector(RowSink& sink, char separator, int first_line)
      : sink_(sink), separator_(separator), line_(first_line), row_line_(first_line) {}

  // Feeds the bytes one at a time, so that each row's first line is known.
  SplitEnd split(std::string_view bytes) {
    CsvParser parser(separator_);
    for (std::size_t i = 0; i < bytes.size() && sink_.wants_more(); ++i) {
      const char byte = bytes[i];
      const bool line_end = byte == '\n' || (byte == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'));
      if (!in_row_ && byte != '\n' && byte != '\r') {
        in_row_ = true;
        row_line_ = line_;
      }
      if (csv_parse(parser.get(), &byte, 1, on_field, on_row_end, this) != 1) {
        end_.syntax_error = TableProblem{line_, syntax_message(csv_error(parser.get()))};
        return end_;
      }
      if (line_end) ++line_;
    }
    if (!sink_.wants_more()) return end_;
    const bool ends_with_line_end = !bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r');
    end_.last_line = ends_with_line_end ? line_ - 1 : line_;
    if (csv_fini(parser.get(), on_field, on_row_end, this) != 0 || csv_error(parser.get()) != CSV_SUCCESS) {
      end_.syntax_error = TableProblem{row_line_, "a quoted field is not closed: a quote (\") is missing"};
    }
    return end_;
  }

 private:
  static std::string syntax_message(int error) {
    if (error == CSV_EPARSE) {
      return "a quote (\") inside a field that does not begin with one, or text after a closing quote; "
             "quote the whole field and double each quote inside it";
    }
    return std::string("the table cannot be read: ") + csv_strerror(error);
  }

  RowSink& sink_;
  SplitEnd end_;
  std::vector<std::string> fields_;
  char separator_ = ',';
  int line_ = 1;
  int row_line_ = 1;
  bool in_row_ = false;
};

// --- the separator ---

constexpr std::string_view separators = ",;\t";
constexpr std::string_view separator_line = "sep=";

std::string_view first_line_of(std::string_view bytes) { return bytes.substr(0, bytes.find_first_of("\r\n")); }

// The bytes after the first line and its line end.
std::string_view after_first_line(std::string_view bytes) {
  bytes.remove_prefix(first_line_of(bytes).size());
  if (bytes.starts_with("\r\n")) return bytes.substr(2);
  return bytes.empty() ? bytes : bytes.substr(1);
}

// The separator named by a line "sep=X", as spreadsheets write it.
std::optional<char> named_separator(std::string_view bytes) {
  const std::string_view line = first_line_of(bytes);
  if (line.size() != separator_line.size() + 1 || !line.starts_with(separator_line)) return std::nullopt;
  return line.back();
}

// The separator the header line holds most of, outside quotes; the comma when none.
char separator_of_header(std::string_view bytes) {
  std::array<std::size_t, separators.size()> counts = {};
  bool in_quotes = false;
  for (const char byte : first_line_of(bytes)) {
    if (byte == '"') in_quotes = !in_quotes;
    const std::size_t which = separators.find(byte);
    if (!in_quotes && which != std::string_view::npos) ++counts.at(which);
  }
  return separators.at(static_cast<std::size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin()));
}

// --- the columns ---

enum Column : std::size_t {
  record_column,
  x_column,
  y_column,
  eccentricity_column,
  direction_column,
  type_column,
  column_count
};
constexpr std::array<std::string_view, column_count> column_names = {"record",       "x",         "y",
                                                                     "eccentricity", "direction", "type"};
constexpr std::size_t no_column = static_cast<std::size_t>(-1);
using ColumnFields = std::array<std::size_t, column_count>;

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string lower_case(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

// A header field as a column's name: trimmed, in lower case, without a unit
// in brackets after it ("X (deg)", "x [°]").
std::string column_name_of(std::string_view field) {
  std::string_view name = trimmed(field);
  for (const std::string_view brackets : {"()", "[]"}) {
    const std::size_t open = name.rfind(brackets[0]);
    if (open != std::string_view::npos && open > 0 && name.ends_with(brackets[1])) {
      name = trimmed(name.substr(0, open));
      break;
    }
  }
  return lower_case(name);
}

// The columns a header row names; no_column for those it does not.
ColumnFields columns_named(const std::vector<std::string>& header) {
  ColumnFields fields = {};
  fields.fill(no_column);
  for (std::size_t field = 0; field < header.size(); ++field) {
    const std::string name = column_name_of(header[field]);
    const auto* known = std::find(column_names.begin(), column_names.end(), name);
    if (known != column_names.end()) fields.at(static_cast<std::size_t>(known - column_names.begin())) = field;
  }
  return fields;
}

// Whether rows under these columns can be matched to positions and typed.
bool names_the_columns(const ColumnFields& fields) {
  const auto has = [&](Column column) { return fields.at(column) != no_column; };
  return has(type_column) && (has(record_column) || (has(x_column) && has(y_column)) ||
                              (has(eccentricity_column) && has(direction_column)));
}

// "; the columns found are "Name", "Value"", for a header that is not understood.
std::string columns_found(const Row& header) {
  std::string names;
  for (const std::string& field : header.fields) names += (names.empty() ? "\"" : ", \"") + field + "\"";
  return names.empty() ? "" : "; the columns found are " + names;
}

// Finds the columns by name in the header row; problems for a column named
// twice or one that is needed and missing.
ColumnFields find_columns(const Row& header, std::vector<TableProblem>& problems) {
  ColumnFields fields = {};
  fields.fill(no_column);
  for (std::size_t field = 0; field < header.fields.size(); ++field) {
    const std::string name = column_name_of(header.fields[field]);
    const auto* known = std::find(column_names.begin(), column_names.end(), name);
    if (known == column_names.end()) continue;
    auto& column = fields.at(static_cast<std::size_t>(known - column_names.begin()));
    if (column != no_column) {
      problems.push_back({header.line, "two columns are named " + name + " (fields " + std::to_string(column + 1) +
                                           " and " + std::to_string(field + 1) + "); keep one"});
    }
    column = field;
  }
  if (fields[type_column] == no_column) {
    problems.push_back({header.line, "the header row names no type column; the first row must name the columns, "
                                     "such as " + std::string(table_header) + columns_found(header)});
  }
  const bool by_place = fields[x_column] != no_column && fields[y_column] != no_column;
  const bool by_polar = fields[eccentricity_column] != no_column && fields[direction_column] != no_column;
  if (fields[record_column] == no_column && !by_place && !by_polar) {
    problems.push_back({header.line, "the header row names neither a record column nor both x and y columns (or "
                                     "eccentricity and direction), so the rows cannot be matched to positions" +
                                         columns_found(header)});
  }
  return fields;
}

// The fields of one line split at `separator`, outside quotes, without the
// quotes: enough to tell a header row.
std::vector<std::string> fields_of_line(std::string_view line, char separator) {
  std::vector<std::string> fields(1);
  bool in_quotes = false;
  for (const char byte : line) {
    if (byte == '"') {
      in_quotes = !in_quotes;
    } else if (byte == separator && !in_quotes) {
      fields.emplace_back();
    } else {
      fields.back() += byte;
    }
  }
  return fields;
}

// Where the header row begins: the first line that names the columns (title
// and blank lines may come before it, as spreadsheets save them), with the
// separator it holds most of or the one a "sep=" line named. A table with no
// such line starts at its first line, whose problems are then told.
struct HeaderStart {
  std::size_t offset = 0;
  int lines_before = 0;
  char separator = ',';
};

HeaderStart header_start(std::string_view text, std::optional<char> named) {
  std::size_t offset = 0;
  for (int line = 0; offset < text.size(); ++line) {
    const std::string_view rest = text.substr(offset);
    const char separator = named ? *named : separator_of_header(rest);
    if (names_the_columns(columns_named(fields_of_line(first_line_of(rest), separator)))) {
      return {offset, line, separator};
    }
    offset = text.size() - after_first_line(rest).size();
  }
  return {0, 0, named ? *named : separator_of_header(text)};
}

// --- the values ---

// Spreadsheets may write the minus sign U+2212 for the hyphen-minus.
constexpr std::string_view unicode_minus = "\xE2\x88\x92";

std::string with_plain_minus(std::string_view given) {
  std::string text(given);
  if (text.starts_with(unicode_minus)) text.replace(0, unicode_minus.size(), "-");
  return text;
}

std::optional<long long> whole_number(std::string_view given) {
  const std::string text = with_plain_minus(given);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// With `decimal_comma`, a comma is read as the decimal point.
std::optional<double> decimal_number(std::string_view given, bool decimal_comma) {
  std::string text = with_plain_minus(given);
  if (decimal_comma) std::replace(text.begin(), text.end(), ',', '.');
  return decimal_of(text);
}

std::string quoted(std::string_view text) {
  std::string quoted_text(1, '"');
  quoted_text.append(text);
  quoted_text += '"';
  return quoted_text;
}

// Checks one data row; adds its problems, or stores its type.
class RowChecker {
 public:
  RowChecker(std::span<const Place> places, const ColumnFields& columns, const TableRules& rules, bool decimal_comma,
             ParsedTable& table)
      : columns_(columns),
        rules_(rules),
        placing_({rules.snap_deg, rules.snap_text, rules.one_to_one, rules.leave_out_meridian}),
        geometry_(geometry_of(places)),
        decimal_comma_(decimal_comma),
        table_(table) {}

  void check(const Row& row) {
    const Column last = last_needed_column();
    if (row.fields.size() <= columns_.at(last)) {
      problem(row, "the row has " + std::to_string(row.fields.size()) + (row.fields.size() == 1 ? " field" : " fields") +
                       ", too few: the " + std::string(column_names.at(last)) + " column is field " +
                       std::to_string(columns_.at(last) + 1));
      return;
    }
    if (by_record()) {
      const std::optional<Placement> placement = record_placement(row);
      const std::optional<int> type = type_of(row);
      if (placement) take(*placement, type);
      return;
    }
    const std::optional<GivenPoint> point = point_of_row(row);
    const std::optional<int> type = type_of(row);
    if (!point) return;
    if (!rules_.one_to_one) {
      take_placed(place_points({&*point, 1}, geometry_, placing_), {&type, 1});
      return;
    }
    // A table with more rows than positions is told by its count alone.
    ++rows_by_place_;
    last_row_by_place_ = row.line;
    if (waiting_points_.size() < geometry_.points.size()) {
      waiting_points_.push_back(*point);
      waiting_types_.push_back(type);
    }
  }

  // Before finish: the rows waiting to be placed one to one.
  void place_waiting() {
    if (rows_by_place_ > geometry_.points.size()) {
      problem(last_row_by_place_, "the table has " + std::to_string(rows_by_place_) +
                                      " rows by place, more than the " + std::to_string(geometry_.points.size()) +
                                      " positions, so they cannot each have one of their own");
      return;
    }
    if (waiting_points_.empty()) return;
    PlacedPoints placed = place_points(waiting_points_, geometry_, placing_);
    std::vector<std::optional<int>> types;
    for (const Placement& placement : placed.placements) {
      const auto at = std::find_if(waiting_points_.begin(), waiting_points_.end(),
                                   [&](const GivenPoint& point) { return point.line == placement.line; });
      types.push_back(waiting_types_.at(static_cast<std::size_t>(at - waiting_points_.begin())));
    }
    take_placed(std::move(placed), types);
  }

  // After the last row: the positions without a row, and a type -49 before a
  // record that has a character, which no position file can hold.
  void finish(int last_line) {
    if (rules_.fill_type) fill_missing(*rules_.fill_type);
    std::string missing;
    int missing_count = 0;
    for (int record = 0; record < position_count; ++record) {
      if (given(record) || (record > 0 && !given(record - 1))) continue;
      int last = record;
      while (last + 1 < position_count && !given(last + 1)) ++last;
      if (!missing.empty()) missing += ", ";
      missing += std::to_string(record);
      if (last > record) {
        missing += '-';
        missing += std::to_string(last);
      }
      missing_count += last - record + 1;
    }
    if (missing_count > 0) {
      table_.problems.push_back(
          {last_line, std::string(missing_count == 1 ? "no row for record " : "no row for records ") + missing});
    }
    int last_with_character = -1;
    for (int record = 0; record < position_count; ++record) {
      if (typed(record) && code(record) != past_end_type) last_with_character = record;
    }
    for (int record = 0; record < last_with_character; ++record) {
      if (!typed(record) || code(record) != past_end_type) continue;
      table_.problems.push_back(
          {given_on_line_.at(static_cast<std::size_t>(record)),
           "type -49 (no character: past the end of a short file) may only be followed by more -49, but record " +
               std::to_string(last_with_character) + " has type " + std::to_string(code(last_with_character))});
    }
  }

 private:
  // Rows placed by x and y, with their types in the same order.
  void take_placed(PlacedPoints placed, std::span<const std::optional<int>> types) {
    for (TableProblem& found : placed.problems) problem(found.line, std::move(found.what));
    for (const int line : placed.left_out_lines) {
      ++table_.left_out_rows;
      if (table_.left_out_lines.size() < listed_odd_type_lines) table_.left_out_lines.push_back(line);
    }
    for (std::size_t index = 0; index < placed.placements.size(); ++index) {
      take(std::move(placed.placements[index]), types[index]);
    }
  }

  void take(Placement placement, std::optional<int> type) {
    const auto record = static_cast<std::size_t>(placement.record);
    // A row whose position is known counts as given, even with a bad type.
    int& given_on = given_on_line_.at(record);
    if (given_on != 0) {
      const std::string hint = placement.by_place ? "; --assign=one-to-one gives each row a position of its own" : "";
      problem(placement.line,
              "record " + std::to_string(record) + " is given twice, first on line " + std::to_string(given_on) + hint);
      return;
    }
    given_on = placement.line;
    // One per position at most, however many rows repeat one.
    table_.placements.push_back(std::move(placement));
    if (!type) return;
    table_.codes.at(record) = static_cast<std::int16_t>(*type);
    typed_.at(record) = true;
    if ((*type < 0 || *type > highest_plain_type) && *type != past_end_type) {
      ++table_.odd_type_rows;
      if (table_.odd_type_lines.size() < listed_odd_type_lines) table_.odd_type_lines.push_back(given_on);
    }
  }

  void fill_missing(std::int16_t type) {
    for (std::size_t record = 0; record < given_on_line_.size(); ++record) {
      if (given_on_line_.at(record) != 0) continue;
      given_on_line_.at(record) = filled_line;
      table_.codes.at(record) = type;
      typed_.at(record) = true;
    }
  }

  [[nodiscard]] bool given(int record) const { return given_on_line_.at(static_cast<std::size_t>(record)) != 0; }
  [[nodiscard]] bool typed(int record) const { return typed_.at(static_cast<std::size_t>(record)); }
  [[nodiscard]] int code(int record) const { return table_.codes.at(static_cast<std::size_t>(record)); }
  [[nodiscard]] bool by_record() const { return columns_[record_column] != no_column; }
  [[nodiscard]] bool by_place() const { return columns_[x_column] != no_column && columns_[y_column] != no_column; }

  // The needed column that comes last in a row.
  [[nodiscard]] Column last_needed_column() const {
    Column last = type_column;
    const auto take_if_later = [&](Column column) {
      if (columns_.at(column) > columns_.at(last)) last = column;
    };
    if (by_record()) {
      take_if_later(record_column);
    } else if (by_place()) {
      take_if_later(x_column);
      take_if_later(y_column);
    } else {
      take_if_later(eccentricity_column);
      take_if_later(direction_column);
    }
    return last;
  }

  [[nodiscard]] std::string_view field(const Row& row, Column column) const {
    return trimmed(row.fields.at(columns_.at(column)));
  }

  // The rows come in the order of their lines: the first problems found are
  // the first by line, and the rest are only counted.
  void problem(const Row& row, std::string what) { problem(row.line, std::move(what)); }
  void problem(int line, std::string what) {
    if (table_.problems.size() < listed_problem_count) {
      table_.problems.push_back({line, std::move(what)});
    } else {
      ++table_.unlisted_problems;
    }
  }

  // A whole number, or one with only zeros after the decimal point, as
  // spreadsheets write numbers of a fixed format: 1.00 (1,00 with semicolons).
  [[nodiscard]] std::optional<long long> type_number(std::string_view text) const {
    const std::size_t point = text.find(decimal_comma_ ? ',' : '.');
    const bool zeros_after = point != std::string_view::npos && point + 1 < text.size() &&
                             text.find_first_not_of('0', point + 1) == std::string_view::npos;
    return whole_number(zeros_after ? text.substr(0, point) : text);
  }

  std::optional<int> type_of(const Row& row) {
    const std::string_view text = field(row, type_column);
    const std::optional<long long> type = type_number(text);
    if (!type) {
      problem(row, "type " + quoted(text) + " is not a whole number");
      return std::nullopt;
    }
    if (*type != past_end_type && (*type < lowest_type || *type > highest_type)) {
      problem(row, "type " + std::to_string(*type) + " has no character in a position file; types run from " +
                       std::to_string(lowest_type) + " to " + std::to_string(highest_type) +
                       ", and -49 past the end of a short file");
      return std::nullopt;
    }
    for (const RefusedType& refused : refused_types) {
      if (*type == refused.type) {
        problem(row, "type " + std::to_string(*type) + " " + std::string(refused.why));
        return std::nullopt;
      }
    }
    return static_cast<int>(*type);
  }

  // The position a row names by its record.
  std::optional<Placement> record_placement(const Row& row) {
    const std::string_view text = field(row, record_column);
    const std::optional<long long> record = whole_number(text);
    if (!record) {
      problem(row, "record " + quoted(text) + " is not a whole number");
      return std::nullopt;
    }
    if (*record < 0 || *record >= position_count) {
      problem(row, "record " + std::to_string(*record) + " is outside 0 to " + std::to_string(position_count - 1));
      return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(*record);
    return Placement{row.line, geometry_.points.at(index), static_cast<int>(*record), 0.0, false, {}};
  }

  // The point a row gives by x and y, or by eccentricity and direction.
  std::optional<GivenPoint> point_of_row(const Row& row) {
    const bool by_xy = by_place();
    const Column first = by_xy ? x_column : eccentricity_column;
    const Column second = by_xy ? y_column : direction_column;
    const std::string_view first_text = field(row, first);
    const std::string_view second_text = field(row, second);
    const std::optional<double> first_value = decimal_number(first_text, decimal_comma_);
    const std::optional<double> second_value = decimal_number(second_text, decimal_comma_);
    const std::string first_name(column_names.at(first));
    const std::string second_name(column_names.at(second));
    if (!first_value) problem(row, first_name + " " + quoted(first_text) + " is not a number");
    if (!second_value) problem(row, second_name + " " + quoted(second_text) + " is not a number");
    if (!first_value || !second_value) return std::nullopt;
    const Point given = by_xy ? Point{*first_value, *second_value} : point_of({*first_value, *second_value});
    return GivenPoint{row.line, given,
                      first_name + " " + std::string(first_text) + ", " + second_name + " " + std::string(second_text)};
  }

  // The line given for a position that rules_.fill_type filled: no row of the table.
  static constexpr int filled_line = -1;

  ColumnFields columns_;
  const TableRules& rules_;
  PlacingRules placing_;
  PositionGeometry geometry_;
  bool decimal_comma_ = false;
  ParsedTable& table_;
  std::vector<GivenPoint> waiting_points_;              // one to one: the rows by place, placed at the end
  std::vector<std::optional<int>> waiting_types_;
  std::size_t rows_by_place_ = 0;
  int last_row_by_place_ = 0;
  std::array<int, position_count> given_on_line_ = {};   // 0: no row yet
  std::array<bool, position_count> typed_ = {};          // given with a good type
};

}  // namespace

namespace {

// A row of empty fields is a spreadsheet's blank line.
bool is_blank(const Row& row) {
  return std::all_of(row.fields.begin(), row.fields.end(),
                     [](const std::string& field) { return trimmed(field).empty(); });
}

// Keeps the first listed_problem_count problems by line and counts the rest,
// which a header naming its columns twice over and over, or a table of bad
// rows, has.
void list_first_problems(ParsedTable& table) {
  std::stable_sort(table.problems.begin(), table.problems.end(),
                   [](const TableProblem& a, const TableProblem& b) { return a.line < b.line; });
  if (table.problems.size() > listed_problem_count) {
    table.unlisted_problems += table.problems.size() - listed_problem_count;
    table.problems.resize(listed_problem_count);
  }
}

// The header row first, then every data row through a RowChecker; blank rows are skipped.
class TableSink : public RowSink {
 public:
  TableSink(std::span<const Place> places, const TableRules& rules, bool decimal_comma, ParsedTable& table)
      : places_(places), rules_(rules), decimal_comma_(decimal_comma), table_(table) {}

  void take(Row row) override {
    if (is_blank(row)) return;
    if (checker_) {
      checker_->check(row);
      return;
    }
    const ColumnFields columns = find_columns(row, table_.problems);
    // A header of a thousand columns named alike is a thousand problems too.
    list_first_problems(table_);
    header_seen_ = true;
    if (table_.problems.empty()) checker_.emplace(places_, columns, rules_, decimal_comma_, table_);
  }
  // A header with problems: the rows cannot be matched.
  [[nodiscard]] bool wants_more() const override { return !header_seen_ || checker_.has_value(); }
  [[nodiscard]] bool header_seen() const { return header_seen_; }
  std::optional<RowChecker>& checker() { return checker_; }

 private:
  std::span<const Place> places_;
  const TableRules& rules_;
  bool decimal_comma_ = false;
  ParsedTable& table_;
  bool header_seen_ = false;
  std::optional<RowChecker> checker_;
};

}  // namespace

ParsedTable parse_table(std::string_view bytes, std::span<const Place> places, const TableRules& rules) {
  std::string decoded;
  std::string_view text = table_text(bytes, decoded);
  const std::optional<char> named = named_separator(text);
  int first_line = 1;
  if (named) {
    text = after_first_line(text);
    first_line = 2;
  }
  const HeaderStart start = header_start(text, named);
  text.remove_prefix(start.offset);
  ParsedTable table;
  TableSink sink(places, rules, start.separator == ';', table);
  RowCollector collector(sink, start.separator, first_line + start.lines_before);
  const SplitEnd end = collector.split(text);
  // A table that cannot be split is reported by that alone.
  if (end.syntax_error) {
    table.problems.assign(1, *end.syntax_error);
    table.unlisted_problems = 0;
    return table;
  }
  if (!sink.header_seen()) {
    table.problems.push_back({1, "the table is empty; its first row must name the columns, such as " +
                                     std::string(table_header)});
    return table;
  }
  if (!sink.checker()) return table;
  sink.checker()->place_waiting();
  sink.checker()->finish(end.last_line);
  list_first_problems(table);
  return table;
}

}  // namespace interchange
