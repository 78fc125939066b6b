// The stage that draws the reference grid: circles, axes and diagonals.
#pragma once

#include <array>

#include "model/stage_status.h"

// The stage; cannot fail: stage_ok.
StageStatus draw_reference_grid();

// The radii of the circles at 10, 20 and 30 degrees, in pixels.
std::array<int, 3> reference_grid_radii();

// One straight line of the grid, both end pixels included.
struct GridLine {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
};

// The two axes and the two diagonals, in the order they are drawn, for the
// screen that graphics mode started.
std::array<GridLine, 4> reference_grid_lines();
