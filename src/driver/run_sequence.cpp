// The run sequence, the program's one flow of control: check the names,
// allocate the shared state, then call every stage once in a fixed order and
// turn the outcome into the exit code. Start reading here.
#include "driver/run_sequence.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

#include "display/chart.h"
#include "display/graphics_mode.h"
#include "driver/exit_codes.h"
#include "driver/options.h"
#include "editor/editing_loop.h"
#include "graphics/graphics.h"
#include "model/position_file.h"
#include "model/position_table.h"
#include "model/screen_projection.h"
#include "model/shared_state.h"
#include "model/sidecar.h"
#include "os/fault_seam.h"
#include "os/report.h"
#include "os/save.h"

namespace {

// The window's title: the whole names, which the captions may shorten, and,
// for the whole session, an input that could not be read, or what the save
// will not do.
std::string files_title(bool has_input, bool input_read) {
  std::string title = "morvilka - " + ofile;
  if (!input_state.notice.empty()) return title + " (" + input_state.notice + ")";
  if (!has_input) return title;
  if (!input_read) return title + " (could not read " + ifile + ")";
  return ifile == ofile ? title : title + " (from " + ifile + ")";
}

// After the names, the pattern's name and eye when they are known.
std::string window_title(bool has_input, bool input_read) {
  const PatternNotes notes = pattern_notes();
  std::string pattern = notes.name.value_or("");
  if (notes.eye) pattern += (pattern.empty() ? "" : ", ") + std::string(eye_name(*notes.eye)) + " eye";
  const std::string files = files_title(has_input, input_read);
  return pattern.empty() ? files : files + " - " + pattern;
}

// A message box shows each line as one line, however long: the lines are
// broken between words so that the box fits a small screen, and a word
// longer than a line, such as a long path, after a "/".
std::string wrapped_for_box(std::string_view text) {
  constexpr std::size_t box_columns = 52;
  std::string wrapped;
  std::size_t line_length = 0;
  // Puts `piece` on the line, after a space if `spaced`, or on a new line where it would not fit.
  const auto put = [&](std::string_view piece, bool spaced) {
    const std::size_t space = spaced ? 1 : 0;
    if (line_length > 0 && line_length + space + piece.size() > box_columns) {
      wrapped += '\n';
      line_length = 0;
    } else if (line_length > 0 && spaced) {
      wrapped += ' ';
      ++line_length;
    }
    wrapped += piece;
    line_length += piece.size();
  };
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of(" \n"), text.size());
    std::string_view word = text.substr(0, end);
    bool spaced = true;
    for (std::size_t slash = word.find('/');
         word.size() > box_columns && slash != std::string_view::npos && slash + 1 < word.size();
         slash = word.find('/')) {
      put(word.substr(0, slash + 1), spaced);
      word.remove_prefix(slash + 1);
      spaced = false;
    }
    put(word, spaced);
    if (end < text.size() && text[end] == '\n') {
      wrapped += '\n';
      line_length = 0;
    }
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return wrapped;
}

// True, after saying why, when `path`, given to `option`, and `name` are one file.
bool are_one_file(std::string_view option, const std::string& path, const std::string& name, std::string_view loss) {
  if (!os::are_one_file(path, name)) return false;
  os::explain(std::string(option) + "=" + path + " and " + name + " are one file: " + std::string(loss) +
              "; name another file");
  return true;
}

}  // namespace

bool writes_over_its_own_files(const Options& options, std::string_view saved_position_file) {
  const auto written = [](const OptionFile& file) { return file.use.role != FileRole::reads; };
  const auto read = [](const OptionFile& file) { return file.use.role != FileRole::writes; };
  for (const OptionFile& file : options.files) {
    const std::string what(file.use.is);
    if (read(file) && !saved_position_file.empty() &&
        are_one_file(file.option, file.path, std::string(saved_position_file), "the codes would replace " + what)) {
      return true;
    }
    if (!written(file)) continue;
    for (const std::string& name : options.words) {
      if (are_one_file(file.option, file.path, name, what + " would replace the position file")) return true;
    }
    for (const OptionFile& input : options.files) {
      if (&input == &file || !read(input)) continue;
      if (are_one_file(file.option, file.path, input.path, what + " would replace " + std::string(input.use.is))) {
        return true;
      }
    }
  }
  return false;
}

int run_on_shared_state(const std::string& input, const std::string& output, const std::function<int()>& stages) {
  ifile = input;
  ofile = output;
  if (!allocate_shared_state()) return exit_refused;
  fill_position_layout();
  const int exit_code = stages();
  release_shared_state();
  return exit_code;
}

int refuse_number_of_arguments(std::string_view synopsis) {
  os::say("Error in number of arguments!\n");
  os::say(synopsis);
  return exit_refused;
}

void show_refusal_on_desktop(const std::string& said) {
  const std::string text = wrapped_for_box(said +
                                           "\nmorvilka edits one position file: open the file with morvilka (in the "
                                           "file manager: Open With), or run morvilka FILE.DAT in a terminal, where "
                                           "morvilka --help tells more.\n");
  std::string reason;
  if (!show_desktop_message("morvilka did not start", text, reason)) {
    os::explain("cannot show the message on the desktop either: " + reason);
  }
}

int run_sequence(const std::vector<std::string>& words) {
  if (words.size() != 1 && words.size() != 2) {
    refuse_number_of_arguments(command_line_synopsis);
    os::explain(help_pointer);
    if (screen.settings.from_desktop) {
      show_refusal_on_desktop(std::string("Error in number of arguments!\n") + command_line_synopsis);
    }
    return exit_refused;
  }
  const bool has_input = words.size() == 2;
  ifile = has_input ? words[0] : "new";
  ofile = words.back();
  if (!allocate_shared_state()) return exit_refused;

  fill_position_layout();
  const bool input_read = !has_input || read_position_file() == 0;
  if (has_input && input_read) read_sidecar();
  if (!has_input) check_new_position_file();
  screen.settings.backend.title = window_title(has_input, input_read);
  if (start_graphics() != 0) {
    release_shared_state();
    return exit_failed;
  }
  // Out of memory once the editing has begun still saves the codes set so far.
  bool leave_unsaved = false;
  try {
    compute_screen_offsets();
    draw_chart();
    leave_unsaved = editing_loop() == editing_leaves_unsaved;
    if (fault_injected("editing")) throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
    os::explain("out of memory while editing; saving the codes set so far");
  }
  // From here on, running out of memory must not cost the codes: the
  // screenshot and the message box give way to the save.
  bool shot = false;
  try {
    shot = stop_graphics() == 0;
  } catch (const std::bad_alloc&) {
    closegraph();
    os::explain("out of memory at the end of the editing; no screenshot taken");
  }
  if (leave_unsaved) {
    os::explain("left without saving; " + ofile + " was not written");
    release_shared_state();
    return exit_left_unsaved;
  }
  // A failed save is no success: the codes went to a rescue file instead.
  // What the save says is shown again on the desktop, for a session that
  // may have no terminal.
  const os::KeptMessages save_messages;
  const bool saved = write_position_file() == 0;
  // The codes are safe; a sidecar that could not be saved has said why.
  const bool noted = saved && write_sidecar() == 0;
  if (!saved) {
    try {
      std::string reason;
      const std::string title = os::as_shown("morvilka: the codes were not saved to " + ofile);
      if (!show_desktop_message_if_window(title, wrapped_for_box(save_messages.text()), reason)) {
        os::explain("cannot show the message on the desktop either: " + reason);
      }
    } catch (const std::bad_alloc&) {
      os::explain("out of memory: no message box shown");
    }
  }

  release_shared_state();
  if (!noted) return exit_save_failed;
  return shot ? exit_ok : exit_screenshot_failed;
}
