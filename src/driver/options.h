// The command line: the options (words that begin with "-") and the one or
// two file names that remain. The options are one table in options.cpp, whose
// rows (OptionRow) also say what each option's file is to the run.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/graphics.h"
#include "interchange/position_csv.h"
#include "model/shared_state.h"

// The pattern runs and the options that shape --import and --export.
struct PatternOptions {
  std::string snap_text;             // --snap=DEG as written; empty: not given
  double snap_deg = 0.0;
  int fill_type = -1;                // --fill=TYPE; -1: not given
  std::string report_path;           // --report: where each imported row went, as CSV
  bool one_to_one = false;           // --assign=one-to-one: each row on a position of its own
  bool skip_meridian = false;        // --skip-meridian: rows on the vertical meridian left out
  bool mirror = false;               // --mirror: left and right swapped
  bool diff = false;                 // --diff A B: the positions whose codes differ
  bool summary = false;              // --summary[=FILE.csv]: the counts of each type
  std::string summary_path;          // empty: a text table on standard output
  std::array<bool, 7> skipped_types = {};   // --skip: the types --export leaves out
  bool skip_given = false;
  interchange::Separator separator = interchange::Separator::comma;   // --sep: of every CSV table written

  // Whether --import is asked to place, fill or report rows.
  [[nodiscard]] bool shapes_import() const {
    return !snap_text.empty() || fill_type >= 0 || !report_path.empty() || one_to_one || skip_meridian;
  }
};

// What the file that an option names is to the run. The checks that keep a
// run from writing over its own files (writes_over_its_own_files) go by it.
enum class FileRole {
  none,       // the option names no file
  reads,      // the run reads it: nothing of the run may write over it
  writes,     // the run writes it: it must be none of the files the run reads
  replaces,   // the run reads it and writes it back in place: both of the above
};

// An option's file as its row in the table describes it.
struct FileUse {
  FileRole role = FileRole::none;
  std::string_view is;              // what the file is, for messages: "the picture"
  bool dash_is_a_stream = false;    // "-" names standard input or output, no file
};

// A file that the command line named with an option.
struct OptionFile {
  std::string_view option;          // "--render"
  FileUse use;
  std::string path;
};

struct Options {
  ScreenSettings screen;
  std::string render_path;           // --render: draw the input's chart to this picture and stop
  std::string export_path;           // --export: write the input's table to this CSV file and stop
  std::string import_path;           // --import: save this CSV file's codes to the output and stop
  std::string preset_name;           // --preset: save a standard grid's pattern to the output and stop
  std::string types_path;            // --types: the names of the types, for the figures and the sidecar
  PatternNotes notes;                // --eye, --name, --description: for the figures and the sidecar
  PatternOptions patterns;
  bool show_help = false;
  bool show_version = false;
  std::vector<std::string> words;    // the file names, in order
  std::vector<OptionFile> files;     // the files the options name, once each; no standard streams
  // Set when the command line is refused: the complaint, without the program's
  // name, and whether the usage line follows it.
  std::string error;
  bool error_shows_usage = false;
};

// Applies an option's value (empty for an option without one); returns the
// complaint when the value is bad, else an empty string.
using ApplyOption = std::string (*)(std::string_view value, Options& options);

// One option of the command line. A row whose value names a file says what
// the file is to the run (`file`); the parser lists such files in
// Options::files, and the checks that keep a run from writing over its own
// files need nothing more.
struct OptionRow {
  std::string_view name;         // "--scale"; "-h" for the short form
  bool takes_value = false;      // written as NAME=VALUE
  ApplyOption apply = nullptr;
  FileUse file{};                // by default the option names no file
};

// The options the program knows.
std::span<const OptionRow> known_options();

Options parse_options(int argc, const char* const* argv);
// The same with `table` for the options the program knows.
Options parse_options(int argc, const char* const* argv, std::span<const OptionRow> table);

// The usage line that ends every command-line complaint.
inline constexpr const char* command_line_synopsis = "Command: morvilka [FINP] [FOUT]\n";
// What follows the usage line, on standard error: where to read more.
inline constexpr std::string_view help_pointer = "for the options, the keys and the file format, see morvilka --help";

// Writes a refused command line's complaint to standard error; returns what
// it wrote for show_refusal_on_desktop.
std::string print_command_line_error(const Options& options);

void print_help();
