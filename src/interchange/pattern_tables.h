// The tables of the pattern runs: the changes between two files, a summary's
// counts (as CSV and as text for people) and where each imported row went.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/position_csv.h"
#include "model/patterns.h"

namespace interchange {

inline constexpr std::string_view diff_header = "record,eccentricity,direction,x,y,a,b";
inline constexpr std::string_view summary_header =
    "group,value,positions,type0,type1,type2,type3,type4,type5,type6,other";
inline constexpr std::string_view placement_header = "line,x,y,record,eccentricity,direction,distance,tied_with";

// The header and one row per record in `changed`, with its code in a and in b.
std::string format_diff(std::span<const Place> places, std::span<const std::int16_t> changed,
                        std::span<const std::int16_t> a, std::span<const std::int16_t> b);

std::string format_summary_csv(std::span<const TypeCounts> rows);
// The same numbers in aligned columns.
std::string format_summary_text(std::span<const TypeCounts> rows);

// One file's summary, among many.
struct FileSummary {
  std::string file;
  std::vector<TypeCounts> rows;
};
// The summaries of many files in one table: a file column first, then each
// file's rows as its own summary has them.
std::string format_summaries_csv(std::span<const FileSummary> files);
std::string format_summaries_text(std::span<const FileSummary> files);

// The header and one row per placement; distances with six decimals, the
// equally near records space-separated.
std::string format_placements(std::span<const Place> places, std::span<const Placement> placements);

// "54 rows placed, 0.19 to 2.71 degrees from the given points, median 1.10"
// for the rows placed by x and y, with ", total 61.77" when they were placed
// one to one and ", 4 of them tied" when some were equally near to others;
// empty when there were none.
std::string placement_summary(std::span<const Placement> placements, bool one_to_one = false);

}  // namespace interchange
