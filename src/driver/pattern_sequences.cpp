// The pattern runs, each a short fixed run of stages on the shared state like
// the table runs; the work itself is in model/patterns.cpp and the tables in
// interchange/pattern_tables.cpp. Start reading at pattern_run.
#include "driver/pattern_sequences.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "display/chart.h"
#include "display/position_markers.h"
#include "driver/exit_codes.h"
#include "driver/run_sequence.h"
#include "graphics/graphics.h"
#include "interchange/pattern_tables.h"
#include "interchange/position_table_stages.h"
#include "model/patterns.h"
#include "model/position_file.h"
#include "model/screen_projection.h"
#include "model/shared_state.h"
#include "model/sidecar.h"
#include "os/report.h"

namespace {

// Each sequence reads its input first; the reading stage says why it failed.

int mirror_sequence(const std::string& input, const std::string& output) {
  return run_on_shared_state(input, output, [] {
    if (read_position_file() != 0) return exit_failed;
    read_sidecar();
    if (mirror_shared_codes() != 0) return exit_failed;
    return write_position_file() == 0 && write_sidecar() == 0 ? exit_ok : exit_save_failed;
  });
}

// One file alone: its own table, as it always was. Many: one table with a
// file column, written only when every file could be read.
int summary_sequence(std::span<const std::string> inputs, const std::string& table,
                     interchange::Separator separator) {
  const std::string output = table.empty() ? "-" : table;
  std::vector<interchange::FileSummary> files;
  int exit_code = exit_ok;
  for (const std::string& input : inputs) {
    const int read = run_on_shared_state(input, output, [&] {
      if (read_position_file() != 0) return exit_failed;
      files.push_back({input, summarise({rec.get(), position_count})});
      return exit_ok;
    });
    if (read != exit_ok) exit_code = read;
  }
  if (exit_code != exit_ok) {
    if (inputs.size() > 1) os::explain("no summary written.");
    return exit_code;
  }
  std::string text;
  if (files.size() == 1) {
    text = table.empty() ? interchange::format_summary_text(files.front().rows)
                         : interchange::format_summary_csv(files.front().rows);
  } else {
    text = table.empty() ? interchange::format_summaries_text(files) : interchange::format_summaries_csv(files);
  }
  // The table for people keeps its own layout.
  if (!table.empty()) text = interchange::with_separator(text, separator);
  return save_text(output, text, "summary") ? exit_ok : exit_save_failed;
}

// B's chart with each changed position framed.
bool render_changes(std::span<const std::int16_t> changed, const std::string& picture) {
  reset_screen(screen.settings);
  compute_screen_offsets();
  draw_chart();
  for (const std::int16_t record : changed) mark_change(record);
  std::string reason;
  const bool saved = save_screenshot(picture, reason);
  if (!reason.empty()) os::explain(reason);
  return saved;
}

int diff_sequence(const std::string& a, const std::string& b, const std::string& picture,
                  interchange::Separator separator) {
  return run_on_shared_state(a, picture, [&] {
    if (read_position_file() != 0) return exit_trouble;
    std::array<std::int16_t, position_count> a_codes = {};
    std::copy_n(rec.get(), position_count, a_codes.begin());
    ifile = b;
    if (read_position_file() != 0) return exit_trouble;
    const std::span<const std::int16_t> b_codes(rec.get(), position_count);
    const std::vector<std::int16_t> changed = changed_records(a_codes, b_codes);
    const bool written =
        save_text("-",
                  interchange::with_separator(
                      interchange::format_diff(places_of_positions(), changed, a_codes, b_codes), separator),
                  "comparison") &&
        (picture.empty() || render_changes(changed, picture));
    if (!written) return exit_trouble;
    return changed.empty() ? exit_same : exit_different;
  });
}

// The number of names a run takes, with the usage line shown when they are not that many.
struct RunShape {
  std::size_t names = 0;
  const char* synopsis = "";
};

bool has_names(const Options& options, const RunShape& shape) {
  if (options.words.size() == shape.names) return true;
  refuse_number_of_arguments(shape.synopsis);
  return false;
}

// A complaint for options that do not go together; empty when they do.
std::string clash_of(const Options& options) {
  const PatternOptions& patterns = options.patterns;
  if (patterns.shapes_import() && options.import_path.empty() && options.preset_name.empty()) {
    return "--snap, --assign, --skip-meridian, --fill and --report go with --import or --preset only.";
  }
  const bool table_run = !options.import_path.empty() || !options.export_path.empty() || !options.preset_name.empty();
  const std::array<bool, 3> runs = {patterns.diff, patterns.summary, table_run};
  const bool render_clashes = !options.render_path.empty() && !patterns.diff;
  if (std::count(runs.begin(), runs.end(), true) > 1 || (patterns.mirror && (patterns.diff || patterns.summary)) ||
      (render_clashes && (patterns.mirror || patterns.summary))) {
    return "--diff and --summary are runs of their own; --mirror goes alone or with --import, --preset or --export, and "
           "--render goes with --diff; give one run.";
  }
  return {};
}

}  // namespace

std::optional<int> pattern_run(const Options& options) {
  const PatternOptions& patterns = options.patterns;
  if (!patterns.mirror && !patterns.diff && !patterns.summary && !patterns.shapes_import()) return std::nullopt;
  if (const std::string clash = clash_of(options); !clash.empty()) {
    os::explain(clash);
    return exit_refused;
  }
  const std::vector<std::string>& names = options.words;
  if (patterns.diff) {
    if (!has_names(options, {2, "Command: morvilka --diff [--render=FILE.png] A B\n"})) return exit_refused;
    if (writes_over_its_own_files(options)) return exit_trouble;
    return diff_sequence(names[0], names[1], options.render_path, patterns.separator);
  }
  if (patterns.summary) {
    if (names.empty()) return refuse_number_of_arguments("Command: morvilka --summary[=FILE.csv] FINP...\n");
    if (writes_over_its_own_files(options)) return exit_failed;
    return summary_sequence(names, patterns.summary_path, patterns.separator);
  }
  // --export, --import and --preset, shaped or not, are one-file runs.
  if (!options.export_path.empty() || !options.import_path.empty() || !options.preset_name.empty()) {
    return std::nullopt;
  }
  if (!has_names(options, {2, "Command: morvilka --mirror FINP FOUT\n"})) return exit_refused;
  return mirror_sequence(names[0], names[1]);
}
