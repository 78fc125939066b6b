// Program entry: the standard streams made safe, options, then the run
// sequence (run_sequence.cpp).
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "driver/exit_codes.h"
#include "driver/options.h"
#include "driver/run_sequence.h"
#include "driver/table_sequences.h"
#include "model/position_file.h"
#include "model/shared_state.h"
#include "os/fault_seam.h"
#include "os/save.h"
#include "os/signals.h"
#include "os/streams.h"

namespace {

// The runs that take one file name and an option's file, convert, and stop.
struct OneFileRun {
  std::string Options::*option_path;
  const char* option;
  const char* synopsis;
  int (*run)(const std::string& name, const std::string& option_path);
  const char* if_one_file;   // what would be lost if the option's file were the named one
};

// The option file is the output for --render and --export, the input for --import.
int import_to(const std::string& output, const std::string& table) { return import_sequence(table, output); }

constexpr const char* picture_over_codes = "the picture would replace the position file";

constexpr std::array<OneFileRun, 3> one_file_runs = {{
    {&Options::render_path, "--render", "Command: morvilka --render=FILE.png FINP\n", render_sequence,
     picture_over_codes},
    {&Options::export_path, "--export", "Command: morvilka --export=FILE.csv FINP\n", export_sequence,
     "the table would replace the position file"},
    {&Options::import_path, "--import", "Command: morvilka --import=FILE.csv FOUT\n", import_to,
     "the codes would replace the table"},
}};

// True, after saying why, when an option's file and a position file of the
// run are one file (also through another name or a link): the run is refused
// before anything is written.
bool are_one_file(const std::string& option, const std::string& path, const std::string& name, const char* loss) {
  if (!os::are_one_file(path, name)) return false;
  os::explain(option + "=" + path + " and " + name + " are one file: " + loss + "; name another file");
  return true;
}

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
    print_command_line_error(options);
    return exit_refused;
  }
  if (options.show_help) {
    print_help();
    return exit_ok;
  }
  if (options.show_version) {
    std::printf("morvilka %s\n", MORVILKA_VERSION);
    return exit_ok;
  }
  screen.settings = options.screen;
  const auto given = std::count_if(one_file_runs.begin(), one_file_runs.end(),
                                   [&](const OneFileRun& one_file) { return !(options.*one_file.option_path).empty(); });
  if (given > 1) {
    std::fputs("morvilka: --render, --export and --import are runs of their own; give only one of them.\n", stderr);
    return exit_refused;
  }
  for (const OneFileRun& one_file : one_file_runs) {
    const std::string& option_path = options.*one_file.option_path;
    if (option_path.empty()) continue;
    if (options.words.size() != 1) {
      std::printf("Error in number of arguments!\n");
      std::fputs(one_file.synopsis, stdout);
      return exit_refused;
    }
    // "-" for --export is standard output.
    if (option_path != "-" && are_one_file(one_file.option, option_path, options.words[0], one_file.if_one_file)) {
      return exit_failed;
    }
    return one_file.run(options.words[0], option_path);
  }
  const std::string& screenshot = options.screen.screenshot_path;
  for (const std::string& word : options.words) {
    if (!screenshot.empty() && are_one_file("--screenshot", screenshot, word, picture_over_codes)) return exit_failed;
  }
  os::install_quit_signals();
  editing_run = true;
  return run_sequence(options.words);
}

}  // namespace

int main(int argc, char** argv) {
  usual_terminate = std::set_terminate(on_terminate);
  os::prepare_standard_streams();
  if (os::stdout_is_terminal()) std::setvbuf(stdout, nullptr, _IONBF, 0);
  // The stages catch what runs out during the editing and the save; this is the start-up.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    os::say("FATAL ERROR: Error in memory allocation!\n");
    return exit_refused;
  }
}
