// Program entry: the standard streams made safe, options, then the run
// sequence (run_sequence.cpp).
#include <cstdio>
#include <new>

#include "driver/options.h"
#include "driver/run_sequence.h"
#include "os/fault_seam.h"
#include "os/signals.h"
#include "os/streams.h"

namespace {

constexpr int exit_out_of_memory = 255;

int run(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  if (fault_injected("start")) throw std::bad_alloc();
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
  if (!options.render_path.empty()) {
    if (options.words.size() != 1) {
      std::printf("Error in number of arguments!\n");
      std::printf("Command: morvilka --render=FILE.png FINP\n");
      return 255;
    }
    return render_sequence(options.words[0], options.render_path);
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
    return exit_out_of_memory;
  }
}
