// The places of a user's own files: the documents folder, and a new file
// made there under a name that no file has, so that nothing is ever
// replaced. Start at documents_folder.
#pragma once

#include <string>

namespace os {

// The user's documents folder, as `xdg-user-dir DOCUMENTS` names it, else
// the home folder ($HOME); empty when neither names a folder.
std::string documents_folder();

enum class NewFileResult { created, exists, failed };

// Creates `path` as a new, empty file, and never opens one that exists
// (O_EXCL); failed, with the reason in `error`, for anything but "exists".
NewFileResult create_new_file(const std::string& path, std::string& error);

// Removes `path` when it is an empty regular file; anything else stays.
void remove_if_empty(const std::string& path);

}  // namespace os
