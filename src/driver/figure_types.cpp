// Reading the --types file before any run starts, so that a bad file stops
// the program before a picture is drawn or an edit begins. The names go
// where the command line's other notes on the pattern go.
#include "driver/figure_types.h"

#include <algorithm>
#include <cstddef>

#include "display/chart_figure.h"
#include "interchange/position_csv.h"
#include "os/readers.h"
#include "os/report.h"

namespace {

// Seven names of a few words each fill a few hundred bytes: far more is no
// file of names (an endless device, a file given by mistake), and is not read.
constexpr std::size_t max_types_kib = 64;
constexpr std::size_t max_types_bytes = max_types_kib * 1024;

}  // namespace

bool read_figure_types(const std::string& path, PatternNotes& notes) {
  std::string bytes;
  std::string reason;
  // One byte past the limit tells a file at the limit from a longer one.
  if (!os::read_whole_file(path, bytes, reason, max_types_bytes + 1)) {
    os::explain(path + ": cannot be read (" + reason + ")");
    return false;
  }
  if (bytes.size() > max_types_bytes) {
    os::explain(path + " is larger than " + std::to_string(max_types_kib) +
                " KiB, the most a file of type names may hold; it was not read further");
    return false;
  }
  const ParsedTypeNames parsed = parse_type_names(bytes);
  // As many problems are listed as for a table; the rest are counted.
  const std::size_t listed = std::min(parsed.problems.size(), interchange::listed_problem_count);
  for (std::size_t at = 0; at < listed; ++at) {
    const FigureTextProblem& problem = parsed.problems[at];
    os::explain(path + ":" + std::to_string(problem.line) + ": " + problem.what);
  }
  if (const std::size_t unlisted = parsed.problems.size() - listed; unlisted > 0) {
    os::explain(path + ": " + std::to_string(unlisted) + " more " + (unlisted == 1 ? "problem" : "problems") +
                " not listed");
  }
  if (!parsed.problems.empty()) return false;
  for (std::size_t type_code = 0; type_code < parsed.names.size(); ++type_code) {
    if (!parsed.names.at(type_code).empty()) notes.type_names.at(type_code) = parsed.names.at(type_code);
  }
  return true;
}
