// The mirror, the changes between two patterns and the counts of a summary.
// Places come from pos; a group is a test on a position's place.
#include "model/patterns.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <stdexcept>

#include "model/position_file.h"
#include "model/sidecar.h"
#include "os/report.h"

namespace {

// Mirrored directions are computed, so places are compared within this tolerance rather than for
// equality.
constexpr double same_place_deg = 1e-9;

// Reflects a direction in the vertical meridian: 30 becomes 150, 0 becomes 180, and 90 and 270
// stay. Adding 360 keeps the argument of fmod positive for directions up to 360, as fmod would
// return a negative remainder for a negative one.
double mirrored_direction(double direction_deg) {
  const double mirrored = std::fmod(180.0 - direction_deg + 360.0, 360.0);
  return mirrored;
}

const PositionRecord& place(std::size_t record) { return *pos[record]; }

void count_code(TypeCounts& counts, std::int16_t code) {
  ++counts.positions;
  if (code >= 0 && code < type_count) {
    ++counts.types.at(static_cast<std::size_t>(code));
  } else {
    ++counts.other;
  }
}

// The layout's eccentricities have at most one decimal; %g (the page's C++
// library has no floating-point to_chars) writes them in their shortest form.
std::string shortest_text(double value) {
  std::array<char, 32> digits = {};
  const int length = std::snprintf(digits.data(), digits.size(), "%g", value);
  // A negative length means that snprintf failed, and gives an empty text.
  return {digits.data(), static_cast<std::size_t>(std::max(length, 0))};
}

// A named part of the field by direction.
struct Part {
  const char* group;
  const char* value;
  bool (*holds)(double direction_deg);
};

// From 0 up to but not including 360, a direction passes exactly one side test and one hemifield
// test: 90 is vertical and upper, 0 is right and horizontal.
constexpr std::array<Part, 6> parts = {{
    {"side", "right", [](double d) { return d < 90 || d > 270; }},
    {"side", "left", [](double d) { return d > 90 && d < 270; }},
    {"side", "vertical", [](double d) { return d == 90 || d == 270; }},
    {"hemifield", "upper", [](double d) { return d > 0 && d < 180; }},
    {"hemifield", "lower", [](double d) { return d > 180 && d < 360; }},
    {"hemifield", "horizontal", [](double d) { return d == 0 || d == 180; }},
}};

}  // namespace

// Finds for each record the one at the same eccentricity and the mirrored direction. A position on
// the vertical meridian is its own twin.
Twins mirror_twins() {
  Twins twins = {};
  for (std::size_t record = 0; record < twins.size(); ++record) {
    const double direction_deg = mirrored_direction(place(record).angle);
    const auto twin = std::find_if(pos.get(), pos.get() + position_count, [&](const auto& other) {
      // Directions are compared without wrapping round, so the layout must write the right
      // horizontal as 0, not 360: the mirror of 180 comes out as 0.
      return std::abs(other->radius - place(record).radius) < same_place_deg &&
             std::abs(other->angle - direction_deg) < same_place_deg;
    });
    // The layout is symmetric; a position without a twin is a fault in it.
    if (twin == pos.get() + position_count) throw std::logic_error("a position has no mirror twin");
    twins.at(record) = static_cast<std::int16_t>(twin - pos.get());
  }
  return twins;
}

void mirror_codes(std::span<std::int16_t> codes, const Twins& twins) {
  // Codes are gathered in a second array because writing in place would overwrite codes not yet
  // moved. With fewer codes than positions, one whose twin lies past the end is dropped, and a
  // place whose twin has no code gets 0.
  std::array<std::int16_t, position_count> mirrored = {};
  for (std::size_t record = 0; record < mirrored.size() && record < codes.size(); ++record) {
    mirrored.at(static_cast<std::size_t>(twins.at(record))) = codes[record];
  }
  std::copy_n(mirrored.begin(), std::min(codes.size(), mirrored.size()), codes.begin());
}

std::int16_t mirror_shared_codes() {
  const std::span<std::int16_t> codes(rec.get(), position_count);
  // The check comes before any change, so a refusal leaves both the codes and the sidecar as they
  // were.
  const auto first_missing = std::find(codes.begin(), codes.end(), position_file::past_end_code);
  if (first_missing != codes.end()) {
    os::explain(ifile + " holds only " + std::to_string(first_missing - codes.begin()) + " of the " +
                std::to_string(position_count) +
                " codes; a mirrored pattern would have gaps between its codes, so give every position a code first");
    return -1;
  }
  // The span views rec, so this changes the shared codes directly. The sidecar is mirrored along
  // with them to keep the two in step.
  mirror_codes(codes, mirror_twins());
  mirror_sidecar();
  return 0;
}

std::vector<std::int16_t> changed_records(std::span<const std::int16_t> a, std::span<const std::int16_t> b) {
  std::vector<std::int16_t> changed;
  for (std::size_t record = 0; record < a.size() && record < b.size(); ++record) {
    if (a[record] != b[record]) changed.push_back(static_cast<std::int16_t>(record));
  }
  return changed;
}

// The rows are laid out first, in a fixed order: all, the rings from the innermost out, the parts,
// the mirror agreement. The counting below finds rows by index, so a row added or moved here must
// be matched there.
std::vector<TypeCounts> summarise(std::span<const std::int16_t> codes) {
  const std::size_t count = std::min(codes.size(), static_cast<std::size_t>(position_count));
  std::vector<TypeCounts> rows = {{"all", "", 0, {}, 0}};
  std::vector<double> rings;
  for (std::size_t record = 0; record < count; ++record) rings.push_back(place(record).radius);
  std::sort(rings.begin(), rings.end());
  // unique drops only neighbouring equals, so the sort has to come first.
  rings.erase(std::unique(rings.begin(), rings.end()), rings.end());
  for (const double ring : rings) rows.push_back({"ring", shortest_text(ring), 0, {}, 0});
  for (const Part& part : parts) rows.push_back({part.group, part.value, 0, {}, 0});
  rows.push_back({"mirror-agreement", "", 0, {}, 0});

  const Twins twins = mirror_twins();
  for (std::size_t record = 0; record < count; ++record) {
    const std::int16_t code = codes[record];
    const PositionRecord& where = place(record);
    count_code(rows.front(), code);
    const auto ring = std::lower_bound(rings.begin(), rings.end(), where.radius);
    // The radius is in rings, so lower_bound lands exactly on it; the 1 skips the "all" row.
    count_code(rows.at(1 + static_cast<std::size_t>(ring - rings.begin())), code);
    for (std::size_t part = 0; part < parts.size(); ++part) {
      // With 10 rings, "upper", entry 3 of parts, is row 1 + 10 + 3 = 14.
      if (parts.at(part).holds(where.angle)) count_code(rows.at(1 + rings.size() + part), code);
    }
    const auto twin = static_cast<std::size_t>(twins.at(record));
    // The bound is tested first because a twin may lie past a short list of codes. An agreeing
    // pair counts twice, once from either side, and a position that is its own twin always agrees.
    if (twin < count && codes[twin] == code) count_code(rows.back(), code);
  }
  return rows;
}
