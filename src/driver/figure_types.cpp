// Reading the --types file before any run starts, so that a bad file stops
// the program before a picture is drawn or an edit begins. The names go
// where the command line's other notes on the pattern go.
#include "driver/figure_types.h"

#include "display/chart_figure.h"
#include "os/readers.h"
#include "os/report.h"

bool read_figure_types(const std::string& path, PatternNotes& notes) {
  std::string bytes;
  std::string reason;
  if (!os::read_whole_file(path, bytes, reason)) {
    os::explain(path + ": cannot be read (" + reason + ")");
    return false;
  }
  const ParsedTypeNames parsed = parse_type_names(bytes);
  for (const FigureTextProblem& problem : parsed.problems) {
    os::explain(path + ":" + std::to_string(problem.line) + ": " + problem.what);
  }
  if (!parsed.problems.empty()) return false;
  for (std::size_t type_code = 0; type_code < parsed.names.size(); ++type_code) {
    if (!parsed.names.at(type_code).empty()) notes.type_names.at(type_code) = parsed.names.at(type_code);
  }
  return true;
}
