// The two stages of the table: writing the positions and their codes as a
// table, and reading a table back into the codes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/position_csv.h"
#include "model/shared_state.h"

// Writes every position's place and code in rec, but those `choice` skips,
// as a table to the file named by ofile ("-": standard output), saved safely
// like a position file; -1 after saying on standard error why it failed.
std::int16_t write_position_table(const interchange::TableChoice& choice, interchange::Separator separator);

// What a table import is given and what it found out.
struct TableImport {
  interchange::TableRules rules;
  bool tell_placements = false;                       // a line on how far the rows by x and y moved
  std::vector<interchange::Placement> placements;     // filled by a read that succeeded
  std::array<std::int16_t, position_count> codes = {};   // filled by a read that succeeded
};
// Reads the table named by ifile into rec by the rules of `import`; -1 after
// listing its problems on standard error as "FILE:LINE: what is wrong" (the
// first ones, then how many more), with rec untouched. A line on standard
// error tells of rows with types outside 0 to 6.
std::int16_t read_position_table(TableImport& import);
// The same for the table named `path`, into import.codes, rec untouched
// (the web page's import, beside the codes being edited).
std::int16_t read_table_file(const std::string& path, TableImport& import);

// Writes `text` to `path` ("-": standard output), saved safely; false after
// saying on standard error that the `what` was not written, and why.
bool save_text(const std::string& path, const std::string& text, std::string_view what);

// The places of the 190 positions in pos, by record number
// (position_table_format.cpp, with the writing of the table).
std::vector<interchange::Place> places_of_positions();
