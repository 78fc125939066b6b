// The command line: the options (words that begin with "-") and the one or
// two file names that remain. The options are one table in options.cpp.
#pragma once

#include <string>
#include <vector>

#include "graphics/graphics.h"

struct Options {
  ScreenSettings screen;
  std::string render_path;           // --render: draw the input's chart to this PNG and stop
  std::string export_path;           // --export: write the input's table to this CSV file and stop
  std::string import_path;           // --import: save this CSV file's codes to the output and stop
  std::string types_path;            // --types: the names of the types in an SVG or PDF figure's legend
  bool show_help = false;
  bool show_version = false;
  std::vector<std::string> words;    // the file names, in order
  // Set when the command line is refused: the complaint, without the program's
  // name, and whether the usage line follows it.
  std::string error;
  bool error_shows_usage = false;
};

Options parse_options(int argc, const char* const* argv);

// The usage line that ends every command-line complaint.
inline constexpr const char* command_line_synopsis = "Command: morvilka [FINP] [FOUT]\n";

// Writes a refused command line's complaint to standard error.
void print_command_line_error(const Options& options);

void print_help();
