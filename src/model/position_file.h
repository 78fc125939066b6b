// The two stages of the position file: reading the input, saving the output.
#pragma once

#include <cstdint>
#include <string>

// Reads the file named by ifile into rec; -1 after printing that it failed to open.
std::int16_t read_position_file();
// Saves rec to the file named by ofile; -1 after printing that the save failed.
std::int16_t write_position_file();
// The bytes that write_position_file saves for the codes in rec now.
std::string position_file_bytes();
