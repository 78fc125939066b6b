// The run: the fixed order of stages from the command line to the saved file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/options.h"

// Runs one edit with the file names `words`; returns the exit code.
int run_sequence(const std::vector<std::string>& words);

// The pattern's name and eye as the window's title gives them ("24-2, left
// eye"), as known now; empty when neither is.
std::string pattern_title();

// The window's title of the run going on: its names and note, then the
// pattern's name and eye as known now.
std::string window_title();

// The start and the end that every run but the editing shares: `input` and
// `output` as ifile and ofile, the shared state and the position table, then
// `stages`, whose exit code it returns, then the release. Memory short at the
// start gives exit_refused, as for the editing.
int run_on_shared_state(const std::string& input, const std::string& output, const std::function<int()>& stages);

// Says that the command line names too few or too many files, with the usage
// line `synopsis` of the run asked for; returns the exit code.
int refuse_number_of_arguments(std::string_view synopsis);

// True, after saying why, when a file that an option of `options` writes
// would land on a file of the same run (a named position file, or a file
// that an option reads), or the codes saved to `saved_position_file` (empty:
// the run saves none) on a file that an option reads, by the same name,
// another or a link: such a run is refused before anything is written. What
// each option's file is comes from its row in the option table.
bool writes_over_its_own_files(const Options& options, std::string_view saved_position_file = {});

// A command line refused when the desktop entry started the program: shows
// `said`, the lines already written, and what to do in a message box and
// waits until it is closed, since nobody reads the streams of a program
// started from the menus.
void show_refusal_on_desktop(const std::string& said);
