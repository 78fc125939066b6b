// Program entry: the standard streams made safe, options, then one of the
// one-file runs (one_file_runs.cpp) or the editing run (run_sequence.cpp).
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "driver/exit_codes.h"
#include "driver/figure_types.h"
#include "driver/new_pattern.h"
#include "driver/one_file_runs.h"
#include "driver/options.h"
#include "driver/pattern_sequences.h"
#include "driver/run_sequence.h"
#include "graphics/graphics.h"
#include "model/position_file.h"
#include "model/shared_state.h"
#include "os/fault_seam.h"
#include "os/report.h"
#include "os/signals.h"
#include "os/streams.h"

namespace {

// Whether the codes of an editing run are at stake when memory runs out.
bool editing_run = false;

// Memory so short that not even the exception that reports it can be made
// ends in std::terminate with no exception: the codes of an editing run go
// to a rescue file without allocating, and the run ends with the status the
// manual gives for it. A real exception goes on to the usual report.
std::terminate_handler usual_terminate = nullptr;
[[noreturn]] void on_terminate() {
  if (std::current_exception() == nullptr) {
    if (editing_run && rec) {
      rescue_position_file_without_memory();
      std::_Exit(exit_save_failed);
    }
    os::say("FATAL ERROR: Error in memory allocation!\n");
    std::_Exit(exit_refused);
  }
  if (usual_terminate != nullptr) usual_terminate();
  std::abort();
}

int run(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  if (fault_injected("start")) throw std::bad_alloc();
  if (!options.error.empty()) {
    const std::string said = print_command_line_error(options);
    if (options.screen.from_desktop) show_refusal_on_desktop(said);
    return exit_refused;
  }
  if (options.show_help) {
    print_help();
    return exit_ok;
  }
  if (options.show_version) {
    // As for the help: a reader that went away wanted no more of it.
    std::string reason;
    os::write_output("morvilka " MORVILKA_VERSION "\n", reason);
    return exit_ok;
  }
  screen.settings = options.screen;
  sidecar.given = options.notes;
  if (!options.types_path.empty() && !read_figure_types(options.types_path, sidecar.given)) return exit_failed;
  if (const std::optional<int> exit_code = pattern_run(options)) return *exit_code;
  if (const std::optional<int> exit_code = one_file_run(options)) return *exit_code;
  // The editing saves the codes to the last name.
  if (writes_over_its_own_files(options, options.words.empty() ? std::string_view{} : options.words.back())) {
    return exit_failed;
  }
  os::install_quit_signals();
  editing_run = true;
  if (is_menu_launch(options)) return run_new_pattern();
  return run_sequence(options.words);
}

}  // namespace

int main(int argc, char** argv) {
  usual_terminate = std::set_terminate(on_terminate);
  os::prepare_standard_streams();
  // The stages catch what runs out during the editing and the save; this is the start-up.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    os::say("FATAL ERROR: Error in memory allocation!\n");
    return exit_refused;
  }
}
