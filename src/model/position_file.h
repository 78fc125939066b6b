// The two stages of the position file: reading the input, saving the output.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "model/shared_state.h"

// How the file holds a code: the character code + 48, read as a DOS text
// stream does, where a carriage return is skipped and Ctrl-Z ends the file.
namespace position_file {
inline constexpr int carriage_return = 13;
inline constexpr int ctrl_z = 26;
inline constexpr int end_of_file = -1;
inline constexpr int digit_zero = 48;
// The code of a record past the end of a short file: end of file minus 48.
inline constexpr std::int16_t past_end_code = end_of_file - digit_zero;
}  // namespace position_file

// Reads the file named by ifile into rec; -1 after printing that it failed to open.
std::int16_t read_position_file();
// In the one-name form: -1, after saying so, when the file named by ofile
// already holds something, which the save will then not replace.
std::int16_t check_new_position_file();
// Saves rec to the file named by ofile; -1 after printing that the save failed.
// A file that was read in place and whose codes are all unchanged is left as it is.
std::int16_t write_position_file();
// When the save would write over a file that does not look like a position
// file (and so first copy it beside itself): "X does not look like a position
// file (it looks like a table)"; empty otherwise, also when there is nothing
// to save.
std::string output_copied_before_save();
// Writes rec to a rescue file instead of the output, saying so with
// `reason`, as a failed save does; always -1.
std::int16_t rescue_position_file(const std::string& reason);
// The save's last way out when memory is gone: writes rec to a rescue file
// and says where, allocating nothing; always -1.
std::int16_t rescue_position_file_without_memory();
// The bytes that write_position_file saves for the codes in rec now.
std::string position_file_bytes();
// The bytes that write_position_file would save for `codes` in rec.
std::string position_file_bytes(std::span<const std::int16_t, position_count> codes);
