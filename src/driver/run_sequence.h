// The run: the fixed order of stages from the command line to the saved file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/options.h"

// Runs one edit with the file names `words`; returns the exit code.
int run_sequence(const std::vector<std::string>& words);

// Says that the command line names too few or too many files, with the usage
// line `synopsis` of the run asked for; returns the exit code.
int refuse_number_of_arguments(std::string_view synopsis);

// True, after saying why, when a picture, table or report that `options`
// ask for would land on a file of the same run (a named position file, the
// --import table, the --types or --keys file), or the codes of --import on
// its own table, by the same name, another or a link: such a run is refused
// before anything is written.
bool writes_over_its_own_files(const Options& options);

// A command line refused when the desktop entry started the program: shows
// `said`, the lines already written, and what to do in a message box and
// waits until it is closed, since nobody reads the streams of a program
// started from the menus.
void show_refusal_on_desktop(const std::string& said);
