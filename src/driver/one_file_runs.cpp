// --render, --export, --import and --preset: one table of the runs (one_file_runs), and
// the start and the end they share (run_one). Start reading at one_file_run.
#include "driver/one_file_runs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "display/chart.h"
#include "display/chart_figure.h"
#include "driver/exit_codes.h"
#include "driver/import_rules.h"
#include "driver/run_sequence.h"
#include "graphics/graphics.h"
#include "interchange/pattern_tables.h"
#include "interchange/grid_placing.h"
#include "interchange/position_table_stages.h"
#include "interchange/standard_grids.h"
#include "model/patterns.h"
#include "model/position_file.h"
#include "model/screen_projection.h"
#include "model/shared_state.h"
#include "model/sidecar.h"
#include "os/report.h"

namespace {

// The stages of each run, on the shared state set up for it; each returns the exit code.

int render_stages(const Options& /*options*/) {
  if (read_position_file() != 0) return exit_failed;
  read_sidecar();
  reset_screen(screen.settings);
  compute_screen_offsets();
  draw_chart();
  std::string reason;
  const bool saved = save_chart_picture(ofile, reason);
  if (!reason.empty()) os::explain(reason);
  return saved ? exit_ok : exit_failed;
}

int export_stages(const Options& options) {
  const bool read = read_position_file() == 0;
  if (read) read_sidecar();
  if (!read || (options.patterns.mirror && mirror_shared_codes() != 0)) {
    // The reading stage has said why.
    os::explain("no table written.");
    return exit_failed;
  }
  const interchange::TableChoice choice = {options.patterns.skipped_types, pattern_notes().eye};
  return write_position_table(choice, options.patterns.separator) == 0 ? exit_ok : exit_failed;
}

// The report is saved before the output, so that a failed report leaves the output alone.
int save_placed(const PatternOptions& patterns, const TableImport& import) {
  const bool reported =
      patterns.report_path.empty() ||
      save_text(patterns.report_path,
                interchange::with_separator(interchange::format_placements(places_of_positions(), import.placements),
                                            patterns.separator),
                "report");
  return reported && write_position_file() == 0 && write_sidecar() == 0 ? exit_ok : exit_save_failed;
}

int import_stages(const Options& options) {
  const PatternOptions& patterns = options.patterns;
  TableImport import = import_shaped_by(patterns);
  if (read_position_table(import) != 0 || (patterns.mirror && mirror_shared_codes() != 0)) return exit_failed;
  return save_placed(patterns, import);
}

// A standard grid has points farther than 0.05 degrees from the positions:
// without --snap, any distance the option allows.
int preset_stages(const Options& options) {
  const PatternOptions& patterns = options.patterns;
  TableImport import = import_shaped_by(patterns);
  if (patterns.snap_text.empty()) {
    import.rules.snap_deg = interchange::largest_snap_deg;
    interchange::append_number(import.rules.snap_text, interchange::largest_snap_deg);
  }
  if (place_standard_grid(import) != 0 || (patterns.mirror && mirror_shared_codes() != 0)) return exit_failed;
  return save_placed(patterns, import);
}

struct OneFileRun {
  std::string Options::*option_path = nullptr;
  bool option_names_the_input = false;   // --import reads the option's file; the others write it
  const char* synopsis = nullptr;
  const char* shaped_synopsis = nullptr;   // when --mirror, --snap, --assign, --fill or --report shape the run; none: the same
  int (*stages)(const Options&) = nullptr;
};

constexpr std::array<OneFileRun, 4> one_file_runs = {{
    {&Options::render_path, false, "Command: morvilka --render=FILE.png FINP\n", nullptr, render_stages},
    {&Options::export_path, false, "Command: morvilka --export=FILE.csv FINP\n",
     "Command: morvilka --export=FILE.csv [--mirror] FINP\n", export_stages},
    {&Options::import_path, true, "Command: morvilka --import=FILE.csv FOUT\n",
     "Command: morvilka --import=FILE.csv [--snap=DEG] [--assign=one-to-one] [--fill=TYPE] [--report=FILE.csv] "
     "[--mirror] FOUT\n",
     import_stages},
    {&Options::preset_name, true, "Command: morvilka --preset=NAME FOUT\n",
     "Command: morvilka --preset=NAME [--snap=DEG] [--assign=one-to-one] [--fill=TYPE] [--report=FILE.csv] "
     "[--mirror] FOUT\n",
     preset_stages},
}};

bool asked_for(const Options& options, const OneFileRun& run) { return !(options.*run.option_path).empty(); }

// The run's stages between its input and its output: the name and the option's file.
int run_one(const OneFileRun& run, const Options& options) {
  const std::string& named = options.words[0];
  const std::string& option_path = options.*run.option_path;
  return run_on_shared_state(run.option_names_the_input ? option_path : named,
                             run.option_names_the_input ? named : option_path,
                             [&] { return run.stages(options); });
}

}  // namespace

std::optional<int> one_file_run(const Options& options) {
  const auto given = std::count_if(one_file_runs.begin(), one_file_runs.end(),
                                   [&](const OneFileRun& run) { return asked_for(options, run); });
  if (given == 0) return std::nullopt;
  if (given > 1) {
    os::explain("--render, --export, --import and --preset are runs of their own; give only one of them.");
    return exit_refused;
  }
  if (options.preset_name == "list") {
    if (!options.words.empty()) return refuse_number_of_arguments("Command: morvilka --preset=list\n");
    return save_text("-", standard_grid_list(), "list") ? exit_ok : exit_failed;
  }
  const OneFileRun& run = *std::find_if(one_file_runs.begin(), one_file_runs.end(),
                                        [&](const OneFileRun& candidate) { return asked_for(options, candidate); });
  if (options.words.size() != 1) {
    const bool shaped = options.patterns.mirror || options.patterns.shapes_import();
    return refuse_number_of_arguments(shaped && run.shaped_synopsis != nullptr ? run.shaped_synopsis : run.synopsis);
  }
  // --import saves the codes to the one name; the others save no position file.
  if (writes_over_its_own_files(options, run.option_names_the_input ? options.words[0] : std::string_view{})) {
    return exit_failed;
  }
  return run_one(run, options);
}
