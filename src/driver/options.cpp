// Parsing of the command line into Options. Start reading at option_table:
// one row per option, with what it sets. Options come first or anywhere among
// the names; "--" ends them, so a file may be called "-x" or "--x" after it.
// Every other word that begins with "-" is an option, and an unknown one is
// refused rather than taken for a file name.
#include "driver/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include "display/chart_figure.h"
#include "driver/import_rules.h"
#include "driver/new_pattern.h"
#include "help_text.h"   // rendered from the manual page, docs/morvilka.1
#include "model/sidecar.h"
#include "model/utf8_text.h"
#include "os/report.h"

namespace {

constexpr int smallest_scale = 1;
constexpr int largest_scale = 64;

std::string needs_a_file(std::string_view name) {
  return std::string(name) + "= needs a file name, as in " + std::string(name) + "=FILE";
}

std::string set_help(std::string_view /*value*/, Options& options) {
  options.show_help = true;
  return {};
}

std::string set_version(std::string_view /*value*/, Options& options) {
  options.show_version = true;
  return {};
}

std::string set_from_desktop(std::string_view /*value*/, Options& options) {
  options.screen.from_desktop = true;
  return {};
}

std::string set_stats(std::string_view /*value*/, Options& options) {
  options.screen.backend.print_stats = true;
  return {};
}

std::string set_display(std::string_view value, Options& options) {
  if (value == "window") {
    options.screen.display = DisplayKind::window;
  } else if (value == "headless") {
    options.screen.display = DisplayKind::headless;
  } else {
    return "--display=" + std::string(value) + " is not a display: use --display=window or --display=headless";
  }
  return {};
}

std::string set_scale(std::string_view value, Options& options) {
  if (value == "fit") {
    options.screen.backend.scale = 0;
    options.screen.backend.scale_to_fit = true;
    return {};
  }
  int scale = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), scale);
  if (error != std::errc{} || end != value.data() + value.size() || scale < smallest_scale || scale > largest_scale) {
    return "--scale=" + std::string(value) + " is not a zoom factor: use a whole number from " +
           std::to_string(smallest_scale) + " to " + std::to_string(largest_scale) +
           " that fits the screen, or fit for any size with the chart's shape, or leave --scale out for the largest"
           " that fits";
  }
  options.screen.backend.scale = scale;
  options.screen.backend.scale_to_fit = false;
  return {};
}

std::string set_palette(std::string_view value, Options& options) {
  const std::optional<Palette> palette = palette_named(value);
  if (!palette) {
    std::string names;
    for (const NamedPalette& named : named_palettes) {
      names += (names.empty() ? "--palette=" : " or --palette=") + std::string(named.name);
    }
    return "--palette=" + std::string(value) + " is not a palette: use " + names;
  }
  options.screen.backend.palette = *palette;
  return {};
}

// The options whose value names a file: an empty one names none.
std::string set_file(std::string_view name, std::string_view value, std::string& path) {
  if (value.empty()) return needs_a_file(name);
  path = std::string(value);
  return {};
}

std::string set_keys(std::string_view value, Options& options) {
  if (value.empty()) return needs_a_file("--keys") + " (- for standard input)";
  return set_file("--keys", value, options.screen.backend.keys_path);
}

std::string set_title(std::string_view value, Options& options) {
  const std::string problem = title_problem(value, pattern_name_max_chars);
  if (!problem.empty()) return "--title: " + problem;
  options.screen.figure.title = std::string(value);
  return {};
}

std::string set_paper(std::string_view value, Options& options) {
  for (const NamedPaper& named : named_papers) {
    if (named.name == value) {
      options.screen.figure.paper = named.paper;
      return {};
    }
  }
  return "--paper=" + std::string(value) + " is not a paper size: use --paper=a4 or --paper=letter";
}

std::string set_eye(std::string_view value, Options& options) {
  options.notes.eye = eye_named(value);
  if (!options.notes.eye) return "--eye=" + std::string(value) + " is not an eye: use --eye=right or --eye=left";
  return {};
}

std::string set_name(std::string_view value, Options& options) {
  const std::string problem = name_problem("the name", value);
  if (!problem.empty()) return "--name: " + problem;
  options.notes.name = std::string(value);
  return {};
}

std::string set_description(std::string_view value, Options& options) {
  if (!printable_chars(value)) return "--description: the description is not UTF-8 text without control characters";
  if (const std::string problem = non_character_problem(value); !problem.empty()) {
    return "--description: the description" + problem;
  }
  options.notes.description = std::string(value);
  return {};
}

std::string set_style(std::string_view value, Options& options) {
  if (value == "print") {
    options.screen.figure.style = FigureStyle::print;
  } else if (value == "screen") {
    options.screen.figure.style = FigureStyle::screen;
  } else {
    return "--style=" + std::string(value) + " is not a look: use --style=print or --style=screen";
  }
  return {};
}

// A length in millimetres, centimetres or inches, from a column to a poster.
std::string set_width(std::string_view value, Options& options) {
  struct Unit {
    std::string_view name;
    double mm = 0.0;
  };
  constexpr Unit units[] = {{"mm", 1.0}, {"cm", 10.0}, {"in", 25.4}};
  constexpr double narrowest_mm = 20.0;
  constexpr double widest_mm = 1000.0;
  for (const Unit& unit : units) {
    if (!value.ends_with(unit.name)) continue;
    const std::string_view number = value.substr(0, value.size() - unit.name.size());
    double length = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), length);
    const double mm = length * unit.mm;
    if (error == std::errc{} && end == number.data() + number.size() && mm >= narrowest_mm && mm <= widest_mm) {
      options.screen.figure.width_mm = mm;
      return {};
    }
  }
  return "--width=" + std::string(value) + " is not a width: use a length from 20 mm to 1 m in mm, cm or in, as in "
         "--width=85mm";
}

std::string set_snap(std::string_view value, Options& options) {
  const std::optional<double> snap_deg = snap_distance_deg(value);
  if (!snap_deg) {
    return "--snap=" + std::string(value) + " is not a distance: use degrees above 0 and up to 5, as in --snap=3";
  }
  options.patterns.snap_text = std::string(value);
  options.patterns.snap_deg = *snap_deg;
  return {};
}

std::string set_fill(std::string_view value, Options& options) {
  if (value.size() != 1 || value[0] < '0' || value[0] > '6') {
    return "--fill=" + std::string(value) + " is not a type: use a type from 0 to 6, as in --fill=0";
  }
  options.patterns.fill_type = value[0] - '0';
  return {};
}

// Type codes, each a digit from 0 to 6, commas between them or not: "0", "0,5", "05".
std::string set_skip(std::string_view value, Options& options) {
  std::array<bool, 7> skipped = {};
  bool any = false;
  for (const char c : value) {
    if (c == ',') continue;
    if (c < '0' || c > '6') {
      return "--skip=" + std::string(value) + " is not a list of types: use types from 0 to 6, as in --skip=0 or "
             "--skip=0,5";
    }
    skipped.at(static_cast<std::size_t>(c - '0')) = true;
    any = true;
  }
  if (!any) return "--skip= needs the types to leave out, as in --skip=0";
  options.patterns.skipped_types = skipped;
  options.patterns.skip_given = true;
  return {};
}

std::string set_separator(std::string_view value, Options& options) {
  if (value == "comma") {
    options.patterns.separator = interchange::Separator::comma;
  } else if (value == "semicolon") {
    options.patterns.separator = interchange::Separator::semicolon;
  } else {
    return "--sep=" + std::string(value) + " is not a separator: use --sep=comma or --sep=semicolon";
  }
  return {};
}

std::string set_preset(std::string_view value, Options& options) {
  if (value.empty()) return "--preset= needs a grid's name, as in --preset=24-2 (--preset=list lists them)";
  options.preset_name = std::string(value);
  return {};
}

std::string set_assign(std::string_view value, Options& options) {
  if (value != "one-to-one" && value != "nearest") {
    return "--assign=" + std::string(value) + " is not a way of placing: use --assign=one-to-one or --assign=nearest";
  }
  options.patterns.one_to_one = value == "one-to-one";
  return {};
}

std::string set_skip_meridian(std::string_view /*value*/, Options& options) {
  options.patterns.skip_meridian = true;
  return {};
}

std::string set_mirror(std::string_view /*value*/, Options& options) {
  options.patterns.mirror = true;
  return {};
}

std::string set_diff(std::string_view /*value*/, Options& options) {
  options.patterns.diff = true;
  return {};
}

std::string set_summary(std::string_view /*value*/, Options& options) {
  options.patterns.summary = true;
  return {};
}

std::string set_summary_file(std::string_view value, Options& options) {
  options.patterns.summary = true;
  return set_file("--summary", value, options.patterns.summary_path);
}

// The role of an option's file is written out in its row: what a new option
// declares there is all the clash checks need.
constexpr OptionRow option_table[] = {
    {"--help", false, set_help},
    {"-h", false, set_help},
    {"--version", false, set_version},
    {"--stats", false, set_stats},
    {"--from-desktop", false, set_from_desktop},
    {"--display", true, set_display},
    {"--scale", true, set_scale},
    {"--palette", true, set_palette},
    {"--keys", true, set_keys, {FileRole::reads, "the keys", true}},
    {"--screenshot", true,
     [](std::string_view v, Options& o) { return set_file("--screenshot", v, o.screen.screenshot_path); },
     {FileRole::writes, "the picture"}},
    {"--render", true, [](std::string_view v, Options& o) { return set_file("--render", v, o.render_path); },
     {FileRole::writes, "the picture"}},
    {"--export", true, [](std::string_view v, Options& o) { return set_file("--export", v, o.export_path); },
     {FileRole::writes, "the table", true}},
    {"--import", true, [](std::string_view v, Options& o) { return set_file("--import", v, o.import_path); },
     {FileRole::reads, "the table"}},
    {"--preset", true, set_preset},
    {"--types", true, [](std::string_view v, Options& o) { return set_file("--types", v, o.types_path); },
     {FileRole::reads, "the type names"}},
    {"--title", true, set_title},
    {"--paper", true, set_paper},
    {"--style", true, set_style},
    {"--width", true, set_width},
    {"--blind-spot", false,
     [](std::string_view /*value*/, Options& o) {
       o.screen.figure.blind_spot = true;
       return std::string();
     }},
    {"--eye", true, set_eye},
    {"--name", true, set_name},
    {"--description", true, set_description},
    {"--snap", true, set_snap},
    {"--fill", true, set_fill},
    {"--report", true,
     [](std::string_view v, Options& o) { return set_file("--report", v, o.patterns.report_path); },
     {FileRole::writes, "the report", true}},
    {"--assign", true, set_assign},
    {"--skip-meridian", false, set_skip_meridian},
    {"--skip", true, set_skip},
    {"--sep", true, set_separator},
    {"--mirror", false, set_mirror},
    {"--diff", false, set_diff},
    // --summary alone prints a table for people; --summary=FILE.csv writes the CSV.
    {"--summary", false, set_summary},
    {"--summary", true, set_summary_file, {FileRole::writes, "the summary", true}},
};

// The row of `table` whose option `word` is, with its value; nullptr for an
// unknown word. An option with a row for each form takes the one that fits the word.
const OptionRow* find_option(std::span<const OptionRow> table, std::string_view word, std::string_view& value) {
  const std::string_view name = word.substr(0, word.find('='));
  const bool has_value = name.size() < word.size();
  const auto named = [&](const OptionRow& candidate) { return candidate.name == name; };
  auto row = std::find_if(table.begin(), table.end(), [&](const OptionRow& candidate) {
    return named(candidate) && candidate.takes_value == has_value;
  });
  if (row == table.end()) row = std::find_if(table.begin(), table.end(), named);
  if (row == table.end()) return nullptr;
  value = name.size() < word.size() ? word.substr(name.size() + 1) : std::string_view{};
  return &*row;
}

// Lists the file that `row`'s option names with `value`, in place of what the
// same option named before (the last one given is the one the run uses).
void list_file(const OptionRow& row, std::string_view value, Options& options) {
  if (row.file.role == FileRole::none) return;
  std::erase_if(options.files, [&](const OptionFile& file) { return file.option == row.name; });
  if (value.empty() || (row.file.dash_is_a_stream && value == "-")) return;
  options.files.push_back({row.name, row.file, std::string(value)});
}

void refuse(Options& options, std::string complaint, bool shows_usage) {
  if (!options.error.empty()) return;   // the first complaint is the one shown
  options.error = std::move(complaint);
  options.error_shows_usage = shows_usage;
}

// The figure options change SVG and PDF pictures only; --paper, PDF pages only.
// The frames of --diff are drawn on the screen, so its picture is a PNG.
void check_figure_options(Options& options, bool paper_given, bool style_given) {
  if (options.patterns.diff && !options.render_path.empty() &&
      picture_kind_of(options.render_path) != PictureKind::png) {
    refuse(options, "--diff frames its changes in a PNG picture only: use --render=FILE.png", false);
  }
  bool figure = false;
  bool pdf = false;
  for (const std::string* path : {&options.render_path, &options.screen.screenshot_path}) {
    if (path->empty()) continue;
    const PictureKind kind = picture_kind_of(*path);
    figure = figure || kind != PictureKind::png;
    pdf = pdf || kind == PictureKind::pdf;
  }
  // A run that saves a position file records the type names in its sidecar.
  const bool saves_a_pattern = options.render_path.empty() && options.export_path.empty() &&
                               !options.patterns.diff && !options.patterns.summary;
  if (((!options.types_path.empty() && !saves_a_pattern) || !options.screen.figure.title.empty()) && !figure) {
    refuse(options, "--types and --title name things in SVG and PDF pictures only: add --render=FILE.svg or .pdf",
           false);
  }
  const PatternNotes& notes = options.notes;
  if ((notes.eye || notes.name || notes.description) && (options.patterns.diff || options.patterns.summary)) {
    refuse(options, "--eye, --name and --description describe a pattern that a run saves, draws or exports: leave "
                    "them out of --diff and --summary", false);
  }
  const FigureSettings& settings = options.screen.figure;
  if ((style_given || settings.width_mm > 0 || settings.blind_spot) && !figure) {
    refuse(options, "--style, --width and --blind-spot shape SVG and PDF pictures only: add --render=FILE.svg or .pdf",
           false);
  }
  if (settings.style == FigureStyle::screen) {
    if (settings.blind_spot) refuse(options, "--blind-spot marks print figures only: leave out --style=screen", false);
    if (const std::string problem = title_problem(settings.title, title_max_chars); !problem.empty()) {
      refuse(options, "--title: " + problem, false);
    }
  }
  if (options.patterns.skip_given && options.export_path.empty()) {
    refuse(options, "--skip leaves rows out of the table of --export: add --export=FILE", false);
  }
  if (paper_given && !pdf) refuse(options, "--paper sets the page of a PDF picture: add --render=FILE.pdf", false);
}

// Checks that the options and names go together, once all are read.
void check_combination(Options& options, bool display_given) {
  if (!options.screen.backend.keys_path.empty()) {
    if (display_given && options.screen.display == DisplayKind::window) {
      refuse(options, "--keys works without a window only: leave out --display=window, or use --display=headless",
             false);
    }
    options.screen.display = DisplayKind::headless;
  }
  // The desktop entry started from the menus passes two empty names: a new pattern (new_pattern.h).
  if (std::any_of(options.words.begin(), options.words.end(), [](const std::string& word) { return word.empty(); }) &&
      !is_menu_launch(options)) {
    refuse(options, "a file name is empty: name the position file to edit, as in morvilka FILE.DAT", true);
  }
}

// The runs that edit nothing, each named by its option; the first that fits
// names the run (--diff with --render is --diff).
struct RunWithoutEditing {
  std::string_view name;
  bool (*asked)(const Options&) = nullptr;
};

constexpr RunWithoutEditing runs_without_editing[] = {
    {"--diff", [](const Options& o) { return o.patterns.diff; }},
    {"--summary", [](const Options& o) { return o.patterns.summary; }},
    {"--import", [](const Options& o) { return !o.import_path.empty(); }},
    {"--preset", [](const Options& o) { return !o.preset_name.empty(); }},
    {"--export", [](const Options& o) { return !o.export_path.empty(); }},
    {"--render", [](const Options& o) { return !o.render_path.empty(); }},
    {"--mirror", [](const Options& o) { return o.patterns.mirror; }},
};

// The options that ask the editing for something: a picture, keys, figures,
// a window. A run that edits nothing would drop them without a word, so it
// refuses them. --scale and --palette stay: they are settings, which a shell
// alias may give every run, and lose nothing asked for where no window or
// picture is made; --palette colours --render's pictures too. --from-desktop
// changes how any run's refusal is shown, and --display=headless is what
// these runs are anyway.
struct EditingOption {
  std::string_view name;
  std::string_view does;
  bool (*given)(const Options&, bool display_given) = nullptr;
};

constexpr EditingOption editing_options[] = {
    {"--screenshot", "saves the screen when the editing ends",
     [](const Options& o, bool /*display_given*/) { return !o.screen.screenshot_path.empty(); }},
    {"--keys", "gives the editing its keys",
     [](const Options& o, bool /*display_given*/) { return !o.screen.backend.keys_path.empty(); }},
    {"--stats", "times the window of the editing",
     [](const Options& o, bool /*display_given*/) { return o.screen.backend.print_stats; }},
    {"--display=window", "shows the editing in a window",
     [](const Options& o, bool display_given) { return display_given && o.screen.display == DisplayKind::window; }},
};

void check_editing_options(Options& options, bool display_given) {
  const auto* run = std::find_if(std::begin(runs_without_editing), std::end(runs_without_editing),
                                 [&](const RunWithoutEditing& candidate) { return candidate.asked(options); });
  if (run == std::end(runs_without_editing)) return;
  for (const EditingOption& option : editing_options) {
    if (!option.given(options, display_given)) continue;
    refuse(options,
           std::string(option.name) + " " + std::string(option.does) + ", and " + std::string(run->name) +
               " does not edit: leave out " + std::string(option.name),
           false);
  }
}

}  // namespace

std::span<const OptionRow> known_options() { return option_table; }

Options parse_options(int argc, const char* const* argv) { return parse_options(argc, argv, option_table); }

Options parse_options(int argc, const char* const* argv, std::span<const OptionRow> table) {
  Options options;
  bool display_given = false;
  bool paper_given = false;
  bool style_given = false;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (options_ended || !word.starts_with('-')) {
      options.words.emplace_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    std::string_view value;
    const OptionRow* row = find_option(table, word, value);
    if (row == nullptr) {
      refuse(options,
             "unknown option " + std::string(word) + " (morvilka --help lists the options; a file named " +
                 std::string(word) + " goes after --, as in morvilka -- " + std::string(word) + ")",
             true);
      continue;
    }
    const bool has_value = word.size() > row->name.size();
    std::string complaint;
    if (has_value != row->takes_value) {
      complaint = std::string(row->name) + (row->takes_value ? " is written " + std::string(row->name) + "=VALUE"
                                                             : " takes no value");
    } else {
      complaint = row->apply(value, options);
      if (complaint.empty()) list_file(*row, value, options);
    }
    if (!complaint.empty()) refuse(options, std::move(complaint), false);
    if (row->name == "--display") display_given = true;
    if (row->name == "--paper") paper_given = true;
    if (row->name == "--style") style_given = true;
  }
  check_combination(options, display_given);
  check_editing_options(options, display_given);
  check_figure_options(options, paper_given, style_given);
  return options;
}

std::string print_command_line_error(const Options& options) {
  os::explain(options.error);
  std::string said = "morvilka: " + os::as_shown(options.error) + "\n";
  if (options.error_shows_usage) {
    os::note(command_line_synopsis);
    os::explain(help_pointer);
    said += command_line_synopsis;
  }
  return said;
}

void print_help() {
  // A reader that went away wanted no more of it.
  std::string reason;
  os::write_output(help_text, reason);
}
