// The chart as a figure for a paper: white, the grid in grey, the squares
// in the palette's type colours, a title, the eye with nasal and temporal
// at the ends of the horizontal axis as the patient sees, the blind spot if
// asked for, and a legend of the type names; no editor texts. Laid out in
// points for a figure 85 mm wide (a journal column), where every text is
// at least 7 pt and a marker 1.2 mm, and scaled to the width asked for.
// Start at print_chart_svg.
#pragma once

#include <string>

#include "graphics/graphics.h"
#include "image/palette.h"

// The size of a figure in points.
struct FigureSize {
  double width_pt = 0.0;
  double height_pt = 0.0;
};

// The width of a print figure when none is asked for.
inline constexpr double print_width_mm = 85.0;

// The print figure of the shared state (the codes in rec, the places in pos,
// the pattern's notes), `figure.width_mm` wide (0: print_width_mm), in
// `palette`; its size goes to `size`.
std::string print_chart_svg(const FigureSettings& figure, const Palette& palette, FigureSize& size);
