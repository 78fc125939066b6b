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
#include "os/report.h"

namespace {

// The window's title: the whole names, which the captions may shorten, and,
// for the whole session, an input that could not be read.
std::string window_title(bool has_input, bool input_read) {
  std::string title = "morvilka - " + ofile;
  if (!has_input) return title;
  if (!input_read) return title + " (could not read " + ifile + ")";
  return ifile == ofile ? title : title + " (from " + ifile + ")";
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

}  // namespace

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
  } catch (const std::bad_alloc&) {
    os::explain("out of memory while editing; saving the codes set so far");
  }
  const bool shot = stop_graphics() == 0;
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
  std::string reason;
  if (!saved && !show_desktop_message_if_window("morvilka: the codes were not saved to " + ofile,
                                                save_messages.text(), reason)) {
    os::explain("cannot show the message on the desktop either: " + reason);
  }

  release_shared_state();
  if (!saved) return exit_save_failed;
  return shot ? exit_ok : exit_screenshot_failed;
}
