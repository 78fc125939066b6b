// Program entry: the standard streams made safe, options, then the run
// sequence (run_sequence.cpp).
#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <string>

#include "driver/exit_codes.h"
#include "driver/figure_types.h"
#include "driver/options.h"
#include "driver/run_sequence.h"
#include "driver/table_sequences.h"
#include "os/fault_seam.h"
#include "os/signals.h"
#include "os/streams.h"

namespace {

// The runs that take one file name and an option's file, convert, and stop.
struct OneFileRun {
  std::string Options::*option_path;
  const char* synopsis;
  int (*run)(const std::string& name, const std::string& option_path);
};

// The option file is the output for --render and --export, the input for --import.
int import_to(const std::string& output, const std::string& table) { return import_sequence(table, output); }

constexpr std::array<OneFileRun, 3> one_file_runs = {{
    {&Options::render_path, "Command: morvilka --render=FILE.png FINP\n", render_sequence},
    {&Options::export_path, "Command: morvilka --export=FILE.csv FINP\n", export_sequence},
    {&Options::import_path, "Command: morvilka --import=FILE.csv FOUT\n", import_to},
}};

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
  if (!options.types_path.empty() && !read_figure_types(options.types_path, screen.settings.figure)) return exit_failed;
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
    return one_file.run(options.words[0], option_path);
  }
  os::install_quit_signals();
  return run_sequence(options.words);
}

}  // namespace

int main(int argc, char** argv) {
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
