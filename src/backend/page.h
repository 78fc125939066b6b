// The web page's side of the run sequence, for the WebAssembly build's entry
// (driver/main_page.cpp): which editor run comes next. Defined with the page
// backend in backend_page.cpp.
#pragma once

#include <string>
#include <vector>

// Tells the page how the last run ended (its exit code; -1 before the first
// run), waits until the page knows what to edit next and returns the file
// names of that run: {NAME} for a new file saved as NAME, or {NAME, NAME} to
// edit the file NAME, which the page has put in the working folder (or left
// out when the browser could not read it).
std::vector<std::string> page_next_run(int exit_code);

// Whether the run page_next_run gave goes on with the session of the last one
// (after the page's save of the same file), keeping the position and the
// undo history.
bool page_run_goes_on();
