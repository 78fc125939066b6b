// Program entry: options first, then the run sequence (run_sequence.cpp).
#include <cstdio>

#include "driver/options.h"
#include "driver/run_sequence.h"
#include "os/signals.h"

int main(int argc, char** argv) {
  if (os::stdout_is_terminal()) std::setvbuf(stdout, nullptr, _IONBF, 0);
  const Options options = parse_options(argc, argv);
  if (!options.error.empty()) {
    print_command_line_error(options);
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
