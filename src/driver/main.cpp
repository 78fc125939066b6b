// Program entry: options first, then the run sequence (run_sequence.cpp).
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "driver/options.h"
#include "driver/run_sequence.h"
#include "driver/table_sequences.h"
#include "os/signals.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (os::stdout_is_terminal()) std::setvbuf(stdout, nullptr, _IONBF, 0);
  const Options options = parse_options(argc, argv);
  if (!options.error.empty()) {
    std::printf("morvilka: unknown option %s\n", options.error.c_str());
    std::fputs(command_line_synopsis, stdout);
    return 255;
  }
  if (options.show_help) {
    print_help();
    return 0;
  }
  if (options.show_version) {
    std::printf("morvilka %s\n", MORVILKA_VERSION);
    return 0;
  }
  screen.settings = options.screen;
  const auto given = std::count_if(one_file_runs.begin(), one_file_runs.end(),
                                   [&](const OneFileRun& one_file) { return !(options.*one_file.option_path).empty(); });
  if (given > 1) {
    std::fputs("morvilka: --render, --export and --import are runs of their own; give only one of them.\n", stderr);
    return 255;
  }
  for (const OneFileRun& one_file : one_file_runs) {
    const std::string& option_path = options.*one_file.option_path;
    if (option_path.empty()) continue;
    if (options.words.size() != 1) {
      std::printf("Error in number of arguments!\n");
      std::fputs(one_file.synopsis, stdout);
      return 255;
    }
    return one_file.run(options.words[0], option_path);
  }
  os::install_quit_signals();
  return run_sequence(options.words);
}
