// The stage that draws the reference grid: circles, axes and diagonals.
#pragma once

#include <cstdint>

std::int16_t draw_reference_grid();
