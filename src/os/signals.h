// The quit signals and the one way the program waits for input, so that a
// signal always ends a wait at once.
#pragma once

namespace os {

// Signals that end the editing like Esc (SIGINT, SIGTERM, SIGHUP). After
// install_quit_signals, a signal sets the flag and makes quit_wake_fd readable.
void install_quit_signals();
bool quit_requested();
int quit_wake_fd();

// Blocks until `fd` has input or a quit signal arrived; true when `fd` is readable.
bool wait_for_input(int fd);

}  // namespace os
