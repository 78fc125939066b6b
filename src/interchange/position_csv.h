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

// A table with a million bad rows is reported by its first problems and a count.
inline constexpr std::size_t max_reported_problems = 20;

struct ParsedTable {
  std::array<std::int16_t, position_count> codes = {};   // valid when problem_count is 0
  std::vector<TableProblem> problems;                     // the first max_reported_problems, by line
  std::size_t problem_count = 0;                          // all of them
};

// Reads a table (RFC 4180 CSV, an optional UTF-8 byte order mark, CRLF or LF)
// whose header names a type column and either a record column or both x and
// y, in any order and case; other columns are ignored. Every position must
// come exactly once, with a type the position file can hold and read back.
ParsedTable parse_table(std::string_view bytes, std::span<const Place> places);

}  // namespace interchange
