// The two stages of the table: writing the positions and their codes as a
// table, and reading a table back into the codes.
#pragma once

#include <cstdint>
#include <vector>

#include "interchange/position_csv.h"

// Writes every position's place and code in rec as a table to the file named
// by ofile ("-": standard output), saved safely like a position file;
// -1 after saying on standard error why it failed.
std::int16_t write_position_table();
// Reads the table named by ifile into rec; -1 after listing every problem on
// standard error as "FILE:LINE: what is wrong", with rec untouched.
std::int16_t read_position_table();

// The places of the 190 positions in pos, by record number
// (position_table_format.cpp, with the writing of the table).
std::vector<interchange::Place> places_of_positions();
