// The position file as a table for spreadsheets and analysis tools: one CSV
// row per position with its place in degrees and its type code, and the
// reader that takes such a table back. Start with parse_table.
#pragma once

#include <array>
#include <cstdint>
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

// A place as a point in degrees, right and up positive: the x and y columns.
struct PlacePoint {
  double x_deg = 0.0;
  double y_deg = 0.0;
};
PlacePoint point_of_place(const Place& place);

// A row given by x and y belongs to the position whose place lies this close.
inline constexpr double match_tolerance_deg = 0.05;

// The header row that format_table writes.
inline constexpr std::string_view table_header = "record,eccentricity,direction,x,y,type";

// The header and one row per position in record order; x and y in degrees,
// right and up positive, with six decimals. `places` and `codes` are indexed
// by record number.
std::string format_table(std::span<const Place> places, std::span<const std::int16_t> codes);

struct TableProblem {
  int line = 0;        // the line of the table the problem is on, from 1
  std::string what;    // what is wrong there
};

struct ParsedTable {
  std::array<std::int16_t, position_count> codes = {};   // valid when problems is empty
  std::vector<TableProblem> problems;                     // in the order of the lines
};

// Reads a table (RFC 4180 CSV, an optional UTF-8 byte order mark, CRLF or LF)
// whose header names a type column and either a record column or both x and
// y, in any order and case; other columns are ignored. Every position must
// come exactly once, with a type the position file can hold and read back.
ParsedTable parse_table(std::string_view bytes, std::span<const Place> places);

}  // namespace interchange
