// The program's exit codes, one name each. When each is given is written
// once, in the EXIT STATUS section of the manual page, docs/morvilka.1 (and
// so in --help); the comments here only say what kind of outcome it is.
#pragma once

inline constexpr int exit_ok = 0;
inline constexpr int exit_failed = 1;              // the run could not be done
inline constexpr int exit_save_failed = 2;         // the codes went to a rescue file
inline constexpr int exit_screenshot_failed = 3;   // saved, but --screenshot could not be written
inline constexpr int exit_left_unsaved = 4;        // Ctrl+Q twice: the codes were not written
inline constexpr int exit_refused = 255;           // the command line, or out of memory at start

// --diff answers as cmp does.
inline constexpr int exit_same = 0;
inline constexpr int exit_different = 1;
inline constexpr int exit_trouble = 2;             // a file could not be read, or the output not written
