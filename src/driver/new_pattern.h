// The menu launch: started from the desktop's menus without a file, the
// program starts a new pattern, pattern-N.dat in the user's documents folder
// with the lowest N that no file has. Start at make_new_pattern.
#pragma once

#include "driver/options.h"

// Whether these are the options of the menu launch: the desktop entry passes
// --from-desktop and, without a file, two empty names.
bool is_menu_launch(const Options& options);

// The menu launch's run: makes the new pattern's file, empty, and edits it
// as a one-name run does; a file still empty at the end (the editing left
// with Ctrl+Q twice, a window that did not open) is removed again. Returns
// the exit code; one that could not be made is shown in a message box.
int run_new_pattern();
