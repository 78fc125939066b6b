// The standard streams: made safe to use at start, and the two ways the
// program reports to the user.
#pragma once

#include <string_view>

namespace os {

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is not open, so that
// no file or pipe of ours takes their number; and ignores SIGPIPE for good, so
// that a reader that went away gives a write error instead of ending the program.
void prepare_standard_streams();

// Whether standard output was closed when the program started (it then
// writes to /dev/null): writing a file there would pass for success.
bool standard_output_was_closed();

// Writes `text` to standard output at once; if that fails (a closed pipe, a
// full disk), to standard error instead, so that it still reaches the user.
void say(std::string_view text);

// Writes "morvilka: TEXT" and a newline to standard error.
void explain(std::string_view text);

}  // namespace os
