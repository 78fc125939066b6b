// The run sequence, the program's one flow of control: check the names,
// allocate the shared state, then call every stage once in a fixed order and
// turn the outcome into the exit code. Start reading here.
#include "driver/run_sequence.h"

#include <cstdio>
#include <new>
#include <string>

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
#include "os/fault_seam.h"
#include "os/streams.h"

namespace {

// The window's title: the whole names, which the captions may shorten, and,
// for the whole session, an input that could not be read, or what the save
// will not do.
std::string window_title(bool has_input, bool input_read) {
  std::string title = "morvilka - " + ofile;
  if (!input_state.notice.empty()) return title + " (" + input_state.notice + ")";
  if (!has_input) return title;
  if (!input_read) return title + " (could not read " + ifile + ")";
  return ifile == ofile ? title : title + " (from " + ifile + ")";
}

}  // namespace

int run_sequence(const std::vector<std::string>& words) {
  if (words.size() != 1 && words.size() != 2) {
    os::say("Error in number of arguments!\n");
    os::say(command_line_synopsis);
    return exit_refused;
  }
  const bool has_input = words.size() == 2;
  ifile = has_input ? words[0] : "new";
  ofile = words.back();
  if (!allocate_shared_state()) return exit_refused;

  fill_position_layout();
  const bool input_read = !has_input || read_position_file() == 0;
  if (!has_input) check_new_position_file();
  screen.settings.backend.title = window_title(has_input, input_read);
  if (start_graphics() != 0) {
    release_shared_state();
    return exit_failed;
  }
  // Out of memory once the editing has begun still saves the codes set so far.
  try {
    compute_screen_offsets();
    draw_chart();
    editing_loop();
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
  // A failed save is no success: the codes went to a rescue file instead.
  const bool saved = write_position_file() == 0;
  if (!saved) {
    try {
      show_desktop_message_if_window("morvilka: the codes were not saved to " + ofile);
    } catch (const std::bad_alloc&) {
      os::explain("out of memory: no message box shown");
    }
  }

  release_shared_state();
  if (!saved) return exit_save_failed;
  return shot ? exit_ok : exit_screenshot_failed;
}

int render_sequence(const std::string& input, const std::string& picture) {
  ifile = input;
  ofile = picture;
  if (!allocate_shared_state()) return exit_refused;
  fill_position_layout();
  const bool read = read_position_file() == 0;
  if (read) {
    reset_screen(screen.settings);
    compute_screen_offsets();
    draw_chart();
  }
  const bool saved = read && save_screenshot(picture);
  release_shared_state();
  return saved ? exit_ok : exit_failed;
}
