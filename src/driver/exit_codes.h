// The program's exit codes, one name each; the manual's EXIT STATUS section
// says when each is given.
#pragma once

inline constexpr int exit_ok = 0;
inline constexpr int exit_failed = 1;              // no display, --render or --export failed, a bad table
inline constexpr int exit_save_failed = 2;         // the codes went to a rescue file
inline constexpr int exit_screenshot_failed = 3;   // saved, but --screenshot could not be written
inline constexpr int exit_left_unsaved = 4;        // Ctrl+Q twice: nothing was written
inline constexpr int exit_refused = 255;           // the command line, or out of memory at start

// --diff answers as cmp does.
inline constexpr int exit_same = 0;
inline constexpr int exit_different = 1;
inline constexpr int exit_trouble = 2;             // a file could not be read, or the output not written
