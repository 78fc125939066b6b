// The position file as a table for spreadsheets and analysis tools: one CSV
// row per position with its place in degrees and its type code, and the
// reader that takes such a table back. Start with parse_table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/shared_state.h"

namespace interchange {

// A position's place: its angular distance and direction in degrees.
struct Place {
  double eccentricity_deg = 0.0;
  double direction_deg = 0.0;
};

// A row given by x and y belongs to the position whose place lies this close.
inline constexpr double match_tolerance_deg = 0.05;

// A position's place on the plane, in degrees: right and up positive.
struct Point {
  double x_deg = 0.0;
  double y_deg = 0.0;
};
Point point_of(const Place& place);

// The header row that format_table writes.
inline constexpr std::string_view table_header = "record,eccentricity,direction,x,y,type";

// What a table leaves out and adds: the rows of the types it skips (0 to 6),
// and a last column "eye" with the pattern's eye when it is known.
struct TableChoice {
  std::array<bool, 7> skipped_types = {};
  std::optional<Eye> eye;
};

// The header and one row per position in record order; x and y in degrees,
// right and up positive, with six decimals. `places` and `codes` are indexed
// by record number.
std::string format_table(std::span<const Place> places, std::span<const std::int16_t> codes,
                         const TableChoice& choice = {});

// How the tables are written: with commas, or with semicolons and decimal
// commas, as spreadsheets set for much of Europe read them.
enum class Separator { comma, semicolon };

// The table `csv`, written with commas and decimal points, with `separator`:
// for semicolons, each separating comma a semicolon and the point of each
// number a comma; a quoted field stays as it is, and one that holds a
// semicolon is quoted.
std::string with_separator(std::string csv, Separator separator);

// Appends a row's first five fields as format_table writes them:
// record,eccentricity,direction,x,y (no separator after y).
void append_position_fields(std::string& text, std::size_t record, const Place& place);

// Appends a number in its shortest form, or with `decimals` after the point.
// The decimals of x, y and distances in degrees, in every table written.
inline constexpr int point_decimals = 6;

void append_number(std::string& text, double value, int decimals = -1);
void append_number(std::string& text, long long value);

// How rows are matched to positions and what missing positions become.
struct TableRules {
  double snap_deg = match_tolerance_deg;   // a row by x and y takes the nearest position this close
  std::string snap_text;                   // snap_deg as the user wrote it, for messages; empty: the default
  std::optional<std::int16_t> fill_type;   // the type of positions no row names; none: they are a problem
  bool one_to_one = false;                 // rows by place each on a position of their own, least total distance
  bool leave_out_meridian = false;         // rows on the vertical meridian left out rather than refused
};

// Where one data row went.
struct Placement {
  int line = 0;
  Point given;                  // the row's x and y; for a row by record, its position's point
  int record = 0;
  double distance_deg = 0.0;    // from the given point to the position's
  bool by_place = false;        // the row named x and y rather than a record
  std::vector<int> tied_with;   // the other records as near to the given point, ascending
};

// A table's problems are listed up to this many; the rest are counted, so
// that a table with a million bad rows is told in a few lines.
inline constexpr std::size_t listed_problem_count = 20;

struct TableProblem {
  int line = 0;        // the line of the table the problem is on, from 1
  std::string what;    // what is wrong there
};

struct ParsedTable {
  std::array<std::int16_t, position_count> codes = {};   // valid when problems is empty
  std::vector<TableProblem> problems;                     // in the order of the lines, at most listed_problem_count
  std::size_t unlisted_problems = 0;                      // the problems after those
  std::vector<Placement> placements;                      // one per position given, in the order of the lines
  // The rows whose type lies outside 0 to 6 (but is no -49): taken as they
  // are, since a file may hold such codes; the lines of the first few.
  int odd_type_rows = 0;
  std::vector<int> odd_type_lines;
  // The rows on the vertical meridian left out (TableRules::leave_out_meridian); the lines of the first few.
  int left_out_rows = 0;
  std::vector<int> left_out_lines;
};

// How many of the lines of rows with odd types are kept.
inline constexpr std::size_t listed_odd_type_lines = 3;

// Reads a table (RFC 4180 CSV, CRLF or LF) as spreadsheets save it: in
// UTF-8, UTF-16 with a byte order mark, or Windows-1252 where the bytes are
// not UTF-8 (table_encoding.h). Its header, the first row that names a type
// column and either a record column, both x and y, or both eccentricity and
// direction (in any order and case, a unit in brackets after a name
// ignored), may follow title and blank lines; other columns are ignored. The
// separator is the one a first line "sep=X" names, else the comma,
// semicolon or tab that the header holds most of (the comma on a tie); with
// semicolons, numbers may have a decimal comma. A type may be written with
// zeros after the decimal point (1.00), a minus as U+2212. Rows of empty
// fields are skipped. Every position must come exactly once (or take
// rules.fill_type), with a type the position file can hold and read back.
ParsedTable parse_table(std::string_view bytes, std::span<const Place> places, const TableRules& rules = {});

}  // namespace interchange
