// The window module's interface: the entry points that the loader
// (backend_window_loader.cpp) finds by name in the module it opens, and that
// the module (window/backend_window.cpp, window/message_box.cpp) defines.
// Both include this header, so the compiler holds the two sides to one type.
// They take and fill pointers, with C linkage, so that dlsym finds them by
// these names.
#pragma once

#include <memory>
#include <string>

#include "backend/backend.h"

// Opens the window: fills `backend`, or else leaves it empty and puts the
// reason in `error`.
extern "C" void morvilka_open_window_backend(const BackendSettings* settings, std::unique_ptr<Backend>* backend,
                                             std::string* error);

// Shows `text` in an error message box with one OK button and waits until it
// is closed; false, with the reason in `error`, when none could be shown.
extern "C" bool morvilka_show_message_box(const std::string* title, const std::string* text, std::string* error);

// Shows the question in a box with its two buttons, Enter and Esc, and waits
// for one; `enter` tells which. False, with the reason in `error`, when none
// could be shown.
extern "C" bool morvilka_ask_in_message_box(const DesktopQuestion* question, bool* enter, std::string* error);
