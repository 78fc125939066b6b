// The command line: options (words that begin with "--", and "-h") and the
// one or two file names that remain.
#pragma once

#include <string>
#include <vector>

#include "graphics/graphics.h"

struct Options {
  ScreenSettings screen;
  std::string render_path;           // --render: draw the input's chart to this PNG and stop
  std::string export_path;           // --export: write the input's table to this CSV file and stop
  std::string import_path;           // --import: save this CSV file's codes to the output and stop
  bool show_help = false;
  bool show_version = false;
  std::vector<std::string> words;    // the file names, in order
  std::string error;                 // set when an option is unknown or malformed
};

Options parse_options(int argc, const char* const* argv);

// The usage line that ends every command-line complaint.
inline constexpr const char* command_line_synopsis = "Command: morvilka [FINP] [FOUT]\n";

void print_help();
