// Reasoning about a pattern as a whole, on the positions in pos: the other
// eye's pattern (mirror_twins, mirror_codes), the positions where two
// patterns differ, and the count of each type by ring, side and hemifield
// (summarise). Plain functions of the codes, for the command line and the page.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/shared_state.h"

using Twins = std::array<std::int16_t, position_count>;

// For each record, the record of its mirror twin: the same eccentricity,
// direction 180 - d (mod 360). Every position has exactly one.
Twins mirror_twins();

// Swaps left and right: each code moves to its position's twin.
void mirror_codes(std::span<std::int16_t> codes, const Twins& twins);

// The stage: mirrors rec, and the eye of the input's sidecar. A file that ends before its last record cannot be
// mirrored (its gap would move between codes, which the file cannot hold):
// -1 after saying so on standard error, with rec untouched.
std::int16_t mirror_shared_codes();

// The records whose code differs between `a` and `b`, ascending.
std::vector<std::int16_t> changed_records(std::span<const std::int16_t> a, std::span<const std::int16_t> b);

inline constexpr int type_count = 7;   // the types 0 to 6; every other code is "other"

// How many positions of one group carry each type.
struct TypeCounts {
  std::string group;       // all, ring, side, hemifield, mirror-agreement
  std::string value;       // the ring's eccentricity, the side's or half's name; empty for all
  int positions = 0;
  std::array<int, type_count> types = {};
  int other = 0;           // codes outside 0 to 6
};

// The rows of a summary: all, one ring per eccentricity (ascending), the
// sides right, left and vertical, the hemifields upper, lower and
// horizontal, and mirror-agreement: the positions whose code their twin also carries.
std::vector<TypeCounts> summarise(std::span<const std::int16_t> codes);
