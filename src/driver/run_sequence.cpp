// The run sequence, the program's one flow of control: check the names,
// allocate the shared state, then call every stage once in a fixed order and
// turn the outcome into the exit code. Start reading here.
#include "driver/run_sequence.h"

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "display/chart.h"
#include "display/graphics_mode.h"
#include "display/screen_box.h"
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

// What the title says for the whole session: an input that could not be
// read, or what the save will not do; empty for neither.
std::string session_note(bool has_input, bool input_read) {
  if (!input_state.notice.empty()) return input_state.notice;
  if (has_input && !input_read) return "could not read " + ifile;
  return {};
}

// The whole names, which the captions may shorten, and the session's note.
std::string files_title(bool has_input, const std::string& note) {
  std::string title = "morvilka - " + ofile;
  if (!note.empty()) return title + " (" + note + ")";
  return !has_input || ifile == ofile ? title : title + " (from " + ifile + ")";
}

// True, after saying why, when `path`, given to `option`, and `name` are one file.
bool are_one_file(std::string_view option, const std::string& path, const std::string& name, std::string_view loss) {
  if (!os::are_one_file(path, name)) return false;
  os::explain(std::string(option) + "=" + path + " and " + name + " are one file: " + std::string(loss) +
              "; name another file");
  return true;
}

// One name on a file that holds something, whose codes would never be read:
// decided before any editing. In a window a box asks: Enter edits the file as
// the two names do (nullopt), Esc leaves it untouched. Without a window, or
// with no box, the run is refused with the two-name form to use.
std::optional<int> one_name_on_an_existing_file() {
  const std::string two_names = "morvilka " + ofile + " " + ofile;
  if (screen.settings.display == DisplayKind::window) {
    const DesktopQuestion question = {
        os::as_shown("morvilka: " + ofile + " exists"),
        os::as_shown(ofile + " exists, and one name starts a new file from all codes 0.") + "\nEnter edits " +
            os::as_shown(ofile + " as " + two_names) + " does; Esc leaves it untouched.",
        "Edit it", "Leave it"};
    bool edit = false;
    std::string reason;
    if (ask_on_desktop(question, edit, reason)) {
      if (edit) return std::nullopt;
      os::explain(ofile + " was left untouched; to edit it, run " + two_names);
      return exit_save_failed;
    }
    os::explain("cannot ask on the desktop: " + reason);
  }
  os::explain(ofile + " exists, and one name starts a new file; to edit it, run " + two_names);
  return exit_save_failed;
}

constexpr int enter_key_code = 13;

// A question of two answers in a box over the chart: it stays until Enter
// or Esc, or one of its buttons, answers it. True for Enter.
bool asked_in_box(const DesktopQuestion& question) {
  const ScreenBox box{question.title, question.text,
                      {BoxButton{question.enter_label + " (Enter)", {enter_key_code}},
                       BoxButton{question.esc_label + " (Esc)", {esc_key_code}}}};
  for (;;) {
    const BoxAnswer answer = ask_in_box(box);
    if (answer.button) return *answer.button == 0;
  }
}

// In a window session, before the first save over a file that does not look
// like a position file (a table or a picture opened by mistake): a box asks,
// over the chart when `on_screen`, else on the desktop. True to save (Enter,
// or no box to ask in: the save keeps a copy anyway); false when the user
// keeps the file as it is (Esc). The page asks its own question
// (page_may_save).
bool may_save_over_a_file_that_is_none(bool on_screen) try {
  if (screen.settings.display != DisplayKind::window || screen.settings.web_page) return true;
  const std::string copied = output_copied_before_save();
  if (copied.empty()) return true;
  // Shown as the messages show names; the line break is the text's own.
  const std::string text = os::as_shown(copied) +
                           ".\nEnter saves the codes over it and keeps its whole old content in a copy beside it; "
                           "Esc leaves it untouched and puts the codes in a rescue file.";
  DesktopQuestion question = {os::as_shown("morvilka: save over " + ofile + "?"), text, "Save over it", "Leave it"};
  if (on_screen) return asked_in_box(question);
  bool save = true;
  std::string reason;
  if (!ask_on_desktop(question, save, reason)) {
    os::explain("cannot ask on the desktop: " + reason);
    return true;
  }
  return save;
} catch (const std::bad_alloc&) {
  // No memory to ask: the save goes on, and keeps its copy.
  return true;
}

// The page, at Esc, before the first save over a file that does not look
// like a position file: a box over the chart asks. The page never writes
// over the user's file, it hands the browser a download; so Enter and Esc
// save, as Esc always does, and N or any other key goes on editing. True to
// save. Asked once in a session: what the page saved is the program's own.
bool page_may_save() {
  if (editing.save_over_allowed) return true;
  const std::string copied = output_copied_before_save();
  if (copied.empty()) return true;
  const ScreenBox box{os::as_shown("Save " + ofile + "?"),
                      os::as_shown(copied) +
                          ".\nEnter or Esc saves the codes, which the page hands to the browser as a download; any "
                          "other key goes on editing. The file on your disk stays as it is either way: the page "
                          "never writes over it.",
                      {BoxButton{"Save (Enter, Esc)", {enter_key_code, esc_key_code}},
                       BoxButton{"Go on editing (N)", {'N', 'n'}}}};
  editing.save_over_allowed = ask_in_box(box).button == 0;
  return editing.save_over_allowed;
}

// What a failed save said (`said`, the messages it kept), titled with the
// file that was not saved: in a box over the chart when `on_screen` (any key
// closes it), else on the desktop once the window has closed.
void tell_the_failed_save(std::string_view said, bool on_screen) try {
  const std::string title = os::as_shown("morvilka: the codes were not saved to " + ofile);
  if (on_screen) {
    while (said.ends_with('\n')) said.remove_suffix(1);
    ask_in_box({title, std::string(said) + "\nAny key closes this box.", {BoxButton{"Close (Enter)", {enter_key_code}}}});
    return;
  }
  std::string reason;
  if (!show_desktop_message_if_window(title, std::string(said), reason)) {
    os::explain("cannot show the message on the desktop either: " + reason);
  }
} catch (const std::bad_alloc&) {
  os::explain("out of memory: no message box shown");
}

}  // namespace

std::string pattern_title() {
  const PatternNotes notes = pattern_notes();
  std::string pattern = notes.name.value_or("");
  if (notes.eye) pattern += (pattern.empty() ? "" : ", ") + std::string(eye_name(*notes.eye)) + " eye";
  return pattern;
}

std::string window_title() {
  const std::string pattern = pattern_title();
  const std::string& files = screen.settings.files_title;
  return pattern.empty() ? files : files + " - " + pattern;
}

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
  const std::string text = said +
                           "\nmorvilka edits one position file: open the file with morvilka (in the file manager: "
                           "Open With), or run morvilka FILE.DAT in a terminal, where morvilka --help tells more.\n";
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
  bool has_input = words.size() == 2;
  ifile = has_input ? words[0] : "new";
  ofile = words.back();
  if (!has_input && os::holds_bytes_a_save_replaces(ofile)) {
    if (const std::optional<int> refused = one_name_on_an_existing_file()) return *refused;
    has_input = true;
    ifile = ofile;
  }
  if (!allocate_shared_state()) return exit_refused;

  fill_position_layout();
  const bool input_read = !has_input || read_position_file() == 0;
  if (has_input && input_read) read_sidecar();
  if (!has_input) check_new_position_file();
  // A note on the files comes before what the run was started with.
  if (std::string note = session_note(has_input, input_read); !note.empty()) {
    screen.settings.session_note = std::move(note);
  }
  screen.settings.files_title = files_title(has_input, screen.settings.session_note);
  screen.settings.backend.title = window_title();
  if (start_graphics() != 0) {
    release_shared_state();
    return exit_failed;
  }
  // Out of memory once the editing has begun cut it short, with keys
  // dropped: the codes set so far go to a rescue file, and the file is left.
  bool leave_unsaved = false;
  bool out_of_memory = false;
  try {
    compute_screen_offsets();
    draw_chart();
    // In the page, the answer to the question before a save can be to go on editing.
    do {
      leave_unsaved = editing_loop() == editing_leaves_unsaved;
    } while (!leave_unsaved && screen.settings.web_page && !page_may_save());
    if (fault_injected("editing")) throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
    out_of_memory = true;
    os::note("morvilka: out of memory while editing; the codes set so far go to a rescue file\n");
  }
  // In full screen the window's title cannot be seen, and a box on the
  // desktop could open behind the window: what the save asks and says then
  // comes in a box over the chart, and the window closes after it.
  bool end_on_screen = !out_of_memory && !leave_unsaved && screen.settings.display == DisplayKind::window &&
                       !screen.settings.web_page && status_hidden();
  // From here on, running out of memory must not cost the codes: the
  // screenshot and the message box give way to the save.
  bool shot = false;
  try {
    shot = (end_on_screen ? take_screenshot() : stop_graphics()) == 0;
  } catch (const std::bad_alloc&) {
    closegraph();
    end_on_screen = false;
    os::explain("out of memory at the end of the editing; no screenshot taken");
  }
  if (out_of_memory) {
    rescue_position_file_without_memory();
    release_shared_state();
    return exit_save_failed;
  }
  if (leave_unsaved) {
    os::explain("left without saving; " + ofile + " was not written");
    release_shared_state();
    return exit_left_unsaved;
  }
  // A failed save is no success: the codes went to a rescue file instead.
  // What the save says is shown again in a box, for a session that may have
  // no terminal.
  const os::KeptMessages save_messages;
  const bool saves_over_the_file = may_save_over_a_file_that_is_none(end_on_screen);
  const bool saved = saves_over_the_file ? write_position_file() == 0
                                         : rescue_position_file(ofile + " was left as it was, as asked") == 0;
  // The codes are safe; a sidecar that could not be saved has said why.
  const bool noted = !saved || !saves_over_the_file || write_sidecar() == 0;
  if (!saved) tell_the_failed_save(save_messages.text(), end_on_screen);
  if (end_on_screen) closegraph();

  release_shared_state();
  if (!saved || !noted) return exit_save_failed;
  return shot ? exit_ok : exit_screenshot_failed;
}
