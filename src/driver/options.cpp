// Parsing of the command line into Options. Options come first or anywhere
// among the names; "--" ends them, so a file may be called "--x".
#include "driver/options.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "help_text.h"   // generated from docs/manual.txt, as the manual page is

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
  } else if (value_of("--palette=", value)) {
    const std::optional<Palette> palette = palette_named(value);
    if (!palette) return false;
    options.screen.backend.palette = *palette;
  } else if (value_of("--scale=", value)) {
    return parse_scale(value, options.screen.backend.scale);
  } else if (value_of("--keys=", value) && !value.empty()) {
    options.screen.backend.keys_path = std::string(value);
    if (!display_given) options.screen.display = DisplayKind::headless;
  } else if (value_of("--screenshot=", value) && !value.empty()) {
    options.screen.screenshot_path = std::string(value);
  } else if (value_of("--render=", value) && !value.empty()) {
    options.render_path = std::string(value);
  } else if (value_of("--export=", value) && !value.empty()) {
    options.export_path = std::string(value);
  } else if (value_of("--import=", value) && !value.empty()) {
    options.import_path = std::string(value);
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

void print_help() { std::fwrite(help_text.data(), 1, help_text.size(), stdout); }
