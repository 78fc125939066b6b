// The standard streams, made safe to use at start. The messages the program
// writes on them leave through report.h, which comes with this header.
#pragma once

#include "os/report.h"

namespace os {

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is not open, so that
// no file or pipe of ours takes their number; ignores SIGPIPE for good, so
// that a reader that went away gives a write error instead of ending the
// program; and leaves standard output unbuffered on a terminal, so that what
// goes there and what goes to standard error show in the order written.
void prepare_standard_streams();

// Whether standard output was closed when the program started (it then
// writes to /dev/null): writing a file there would pass for success.
bool standard_output_was_closed();

}  // namespace os
