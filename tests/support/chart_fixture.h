// In-process set-up of the shared state and a blank headless screen, for the
// tests of single stages.
#pragma once

#include <cstdint>
#include <string>

// Allocates pos and rec (all codes 0), lays out the positions, prepares a
// blank screen of `height_px` rows and computes the offsets for it.
void prepare_chart_state(int height_px = 480);

// Colour number at a pixel of the screen.
int pixel(int x, int y);

// The 8x16 cell (column, row counted from 1) as text-colour bits: the
// number of pixels in the cell that differ from the background.
int lit_pixels_in_cell(int column, int row);
