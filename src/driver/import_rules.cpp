// The import rules of the pattern options; see import_rules.h.
#include "driver/import_rules.h"

#include <cstdint>

#include "interchange/grid_placing.h"
#include "model/decimal_text.h"

TableImport import_shaped_by(const PatternOptions& patterns) {
  TableImport import;
  // Only a snap distance or one-to-one placing asks for the placements to be told; a fill type or
  // skipping the meridian does not.
  if (!patterns.snap_text.empty()) {
    import.rules.snap_deg = patterns.snap_deg;
    import.rules.snap_text = patterns.snap_text;
    import.tell_placements = true;
  }
  import.rules.one_to_one = patterns.one_to_one;
  import.rules.leave_out_meridian = patterns.skip_meridian;
  import.tell_placements = import.tell_placements || patterns.one_to_one;
  // 0 is a type code too, so only a negative number means no fill.
  if (patterns.fill_type >= 0) import.rules.fill_type = static_cast<std::int16_t>(patterns.fill_type);
  return import;
}

std::optional<double> snap_distance_deg(std::string_view text) {
  const std::optional<double> snap_deg = decimal_of(text);
  // Written as a negated comparison so that a NaN would be refused too.
  if (!snap_deg || !(*snap_deg > 0) || *snap_deg > interchange::largest_snap_deg) return std::nullopt;
  return snap_deg;
}
