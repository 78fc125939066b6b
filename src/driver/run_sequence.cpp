// The run sequence, the program's one flow of control: check the names,
// allocate the shared state, then call every stage once in a fixed order and
// turn the outcome into the exit code. Start reading here.
#include "driver/run_sequence.h"

#include <algorithm>
#include <array>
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
// broken between words so that the box fits a small screen.
std::string wrapped_for_box(std::string_view text) {
  constexpr std::size_t box_columns = 60;
  std::string wrapped;
  std::size_t line_length = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of(" \n"), text.size());
    const std::string_view word = text.substr(0, end);
    if (line_length > 0 && line_length + 1 + word.size() > box_columns) {
      wrapped += '\n';
      line_length = 0;
    } else if (line_length > 0) {
      wrapped += ' ';
      ++line_length;
    }
    wrapped += word;
    line_length += word.size();
    if (end < text.size() && text[end] == '\n') {
      wrapped += '\n';
      line_length = 0;
    }
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return wrapped;
}

// A file that a run reads or writes besides its position files.
struct OptionFile {
  const char* option = nullptr;
  const std::string& (*path)(const Options&) = nullptr;
  const char* what = nullptr;          // for the message
  bool dash_is_a_stream = false;       // "-" names standard input or output, no file
};

constexpr std::array<OptionFile, 5> written_files = {{
    {"--render", [](const Options& o) -> const std::string& { return o.render_path; }, "the picture", false},
    {"--screenshot", [](const Options& o) -> const std::string& { return o.screen.screenshot_path; }, "the picture",
     false},
    {"--export", [](const Options& o) -> const std::string& { return o.export_path; }, "the table", true},
    {"--summary", [](const Options& o) -> const std::string& { return o.patterns.summary_path; }, "the summary", true},
    {"--report", [](const Options& o) -> const std::string& { return o.patterns.report_path; }, "the report", true},
}};

constexpr std::array<OptionFile, 3> read_files = {{
    {"--import", [](const Options& o) -> const std::string& { return o.import_path; }, "the table", false},
    {"--types", [](const Options& o) -> const std::string& { return o.types_path; }, "the type names", false},
    {"--keys", [](const Options& o) -> const std::string& { return o.screen.backend.keys_path; }, "the keys", true},
}};

// The file an option names; empty for none or for a standard stream.
std::string named_file(const OptionFile& file, const Options& options) {
  const std::string& path = file.path(options);
  return file.dash_is_a_stream && path == "-" ? std::string() : path;
}

// True, after saying why, when `path`, given to `option`, and `name` are one file.
bool are_one_file(std::string_view option, const std::string& path, const std::string& name, std::string_view loss) {
  if (!os::are_one_file(path, name)) return false;
  os::explain(std::string(option) + "=" + path + " and " + name + " are one file: " + std::string(loss) +
              "; name another file");
  return true;
}

}  // namespace

bool writes_over_its_own_files(const Options& options) {
  const std::vector<std::string>& names = options.words;
  // --import saves its table's codes to the position file it names.
  const std::string& table = options.import_path;
  for (const std::string& name : names) {
    if (!table.empty() && are_one_file("--import", table, name, "the codes would replace the table")) return true;
  }
  for (const OptionFile& written : written_files) {
    const std::string path = named_file(written, options);
    if (path.empty()) continue;
    const std::string what = written.what;
    for (const std::string& name : names) {
      if (are_one_file(written.option, path, name, what + " would replace the position file")) return true;
    }
    for (const OptionFile& read : read_files) {
      const std::string input = named_file(read, options);
      if (!input.empty() && are_one_file(written.option, path, input, what + " would replace " + read.what)) {
        return true;
      }
    }
  }
  return false;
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
