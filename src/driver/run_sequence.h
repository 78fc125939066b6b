// The run: the fixed order of stages from the command line to the saved file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Runs one edit with the file names `words`; returns the exit code.
int run_sequence(const std::vector<std::string>& words);

// Says that the command line names too few or too many files, with the usage
// line `synopsis` of the run asked for; returns the exit code.
int refuse_number_of_arguments(std::string_view synopsis);
