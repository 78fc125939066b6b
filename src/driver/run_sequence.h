// The run: the fixed order of stages from the command line to the saved file.
#pragma once

#include <string>
#include <vector>

// Runs one edit with the file names `words`; returns the exit code.
int run_sequence(const std::vector<std::string>& words);

// Draws the chart of the position file `input` and saves it as `picture`:
// a PNG, or an SVG or PDF figure by its extension, without editing or writing any position file; returns the exit code.
int render_sequence(const std::string& input, const std::string& picture);
