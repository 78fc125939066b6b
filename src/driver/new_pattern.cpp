// The menu launch's new pattern (new_pattern.h).
#include "driver/new_pattern.h"

#include <optional>
#include <string>

#include "driver/exit_codes.h"
#include "driver/run_sequence.h"
#include "graphics/graphics.h"
#include "os/report.h"
#include "os/user_files.h"

namespace {

// Far more than anyone keeps; past it, the folder is taken as full.
constexpr int last_number = 9999;

// Creates the new pattern's file, empty, never replacing one, and returns its
// path; nothing, with the reason in `reason`, when none could be made.
std::optional<std::string> make_new_pattern(std::string& reason) {
  const std::string folder = os::documents_folder();
  if (folder.empty()) {
    reason = "cannot start a new pattern: neither a documents folder nor the home folder (HOME) was found";
    return std::nullopt;
  }
  for (int number = 1; number <= last_number; ++number) {
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + "pattern-" + std::to_string(number) + ".dat";
    std::string error;
    switch (os::create_new_file(path, error)) {
      case os::NewFileResult::created:
        return path;
      case os::NewFileResult::exists:
        continue;
      case os::NewFileResult::failed:
        reason = "cannot start a new pattern: " + error;
        return std::nullopt;
    }
  }
  reason = "cannot start a new pattern: " + folder + " holds pattern-1.dat to pattern-" +
           std::to_string(last_number) + ".dat already";
  return std::nullopt;
}

}  // namespace

bool is_menu_launch(const Options& options) {
  return options.screen.from_desktop && options.words.size() == 2 && options.words[0].empty() &&
         options.words[1].empty();
}

int run_new_pattern() {
  std::string reason;
  const std::optional<std::string> path = make_new_pattern(reason);
  if (!path) {
    os::explain(reason);
    show_refusal_on_desktop(os::as_shown(reason) + "\n");
    return exit_failed;
  }
  // The title says it, and so does a box when the editing starts.
  screen.settings.session_note = "a new pattern: Esc saves it as " + *path + "; Ctrl+Q twice leaves no file";
  screen.settings.note_first = true;
  const int exit_code = run_sequence({*path});
  os::remove_if_empty(*path);
  return exit_code;
}
