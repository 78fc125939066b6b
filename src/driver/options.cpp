// Parsing of the command line into Options. Options come first or anywhere
// among the names; "--" ends them, so a file may be called "--x".
#include "driver/options.h"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

bool parse_scale(std::string_view text, int& scale) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > 64) return false;
  scale = value;
  return true;
}

// Applies one option word; false if it is not one we know or its value is bad.
bool apply_option(std::string_view word, Options& options, bool& display_given) {
  const auto value_of = [&](std::string_view name, std::string_view& value) {
    if (!word.starts_with(name)) return false;
    value = word.substr(name.size());
    return true;
  };
  std::string_view value;
  if (word == "--help" || word == "-h") {
    options.show_help = true;
  } else if (word == "--version") {
    options.show_version = true;
  } else if (word == "--stats") {
    options.screen.backend.print_stats = true;
  } else if (value_of("--display=", value)) {
    if (value == "window") {
      options.screen.display = DisplayKind::window;
    } else if (value == "headless") {
      options.screen.display = DisplayKind::headless;
    } else {
      return false;
    }
    display_given = true;
  } else if (value_of("--scale=", value)) {
    return parse_scale(value, options.screen.backend.scale);
  } else if (value_of("--keys=", value) && !value.empty()) {
    options.screen.backend.keys_path = std::string(value);
    if (!display_given) options.screen.display = DisplayKind::headless;
  } else if (value_of("--screenshot=", value) && !value.empty()) {
    options.screen.screenshot_path = std::string(value);
  } else if (value_of("--render=", value) && !value.empty()) {
    options.render_path = std::string(value);
  } else {
    return false;
  }
  return true;
}

}  // namespace

Options parse_options(int argc, const char* const* argv) {
  Options options;
  bool display_given = false;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    const bool is_option = !options_ended && (word.starts_with("--") || word == "-h");
    if (!is_option) {
      options.words.emplace_back(word);
    } else if (word == "--") {
      options_ended = true;
    } else if (!apply_option(word, options, display_given) && options.error.empty()) {
      options.error = std::string(word);
    }
  }
  return options;
}

void print_help() {
  std::fputs(
      "morvilka: full-screen editor for position files of 190 type codes.\n"
      "\n"
      "Usage: morvilka [OPTION]... [FINP] FOUT\n"
      "  With two names, read the codes from FINP and save them to FOUT;\n"
      "  with one, start from all codes 0 and save to FOUT.\n"
      "\n"
      "Options:\n"
      "  --display=window|headless  show the chart in a window (default) or only in memory\n"
      "  --scale=N                  window zoom factor (default: the largest that fits)\n"
      "  --keys=FILE                headless key script, one key code per byte (\"-\": standard input);\n"
      "                             implies --display=headless; Esc when the keys run out\n"
      "  --screenshot=FILE          save the screen as PNG when the editing ends\n"
      "  --render=FILE              save the chart of FINP as PNG and exit (one name: FINP)\n"
      "  --stats                    print window timing figures at exit\n"
      "  -h, --help                 show this help and exit\n"
      "  --version                  show the version and exit\n"
      "  --                         end of options: later words are file names\n"
      "\n"
      "Keys: + and - move to the next and previous position; 0 to 6 set its type\n"
      "and move on; Esc saves and ends. Alt+Enter or F11 toggles full screen.\n"
      "\n"
      "Exit codes: 0 saved; 1 no window could be opened; 2 the save failed\n"
      "(the codes went to a rescue file); 255 wrong command line or no memory.\n",
      stdout);
}
