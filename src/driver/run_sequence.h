// The run: the fixed order of stages from the command line to the saved file.
#pragma once

#include <string>
#include <vector>

// Runs one edit with the file names `words`; returns the exit code.
int run_sequence(const std::vector<std::string>& words);

// A command line refused when the desktop entry started the program: shows
// `said`, the lines already written, and what to do in a message box and
// waits until it is closed, since nobody reads the streams of a program
// started from the menus.
void show_refusal_on_desktop(const std::string& said);

// Draws the chart of the position file `input` and saves it as the PNG
// `picture`, without editing or writing any position file; returns the exit code.
int render_sequence(const std::string& input, const std::string& picture);
