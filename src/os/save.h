// Saving a file so that no failure loses the old one or passes for success,
// and the rescue file that keeps the bytes when a save fails.
#pragma once

#include <string>
#include <string_view>

namespace os {

// Replaces the contents of `path` with `bytes` so that a failure at any step
// leaves an existing file exactly as it was (temporary file, fsync, rename;
// see save.cpp for links, devices, and the unwritable folder where the file is
// rewritten in place and a failure may damage it). Returns false on any
// failure, with a reason in `error`.
bool replace_file(const std::string& path, std::string_view bytes, std::string& error);

// Writes `bytes` to a new file in the system's temporary directory whose name
// begins with `stem`; returns its path, or an empty string if that failed.
std::string write_rescue_file(std::string_view stem, std::string_view bytes);

// Sets the permissions that new files do not get (the umask) to the usual
// 022. For a runtime that starts with another mask, such as WebAssembly's,
// which masks everything and would make every new file unreadable.
void use_usual_file_mask();

}  // namespace os
