// In-process set-up of the shared state and a blank headless screen, for the
// tests of single stages, and helpers that read pixels and text cells back.
#pragma once

#include <gtest/gtest.h>

#include "backend/backend.h"

#include <cstdint>
#include <string>
#include <vector>

// Allocates the shared state as the program does (all codes 0), lays out the
// positions, prepares a blank screen of `height_px` rows and computes the
// offsets for it. Calling it again starts over.
void prepare_chart_state(int height_px = 480);

// The fixture of the stage tests: each test starts from prepare_chart_state()
// and the shared state is released after it.
class ChartState : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// What an in-process editing session leaves behind.
struct EditOutcome {
  std::int16_t result = 0;              // what editing_loop returned
  std::vector<std::uint8_t> pixels;     // the screen, row by row
  std::vector<std::int16_t> codes;      // rec
  std::int16_t current_record = 0;
};

// Prepares the chart state of `height_px` rows with the codes `start_codes`
// (all 0 when empty), draws the chart and runs the real editing loop on
// `inputs`, then Esc; releases the shared state after.
EditOutcome edit_in_process(const std::vector<Input>& inputs, int height_px = 480,
                            const std::vector<std::int16_t>& start_codes = {});

// One key input per byte of `codes`.
std::vector<Input> key_inputs(const std::string& codes);

// Colour number at a pixel of the screen.
int pixel(int x, int y);

// The 8x16 cell (column, row counted from 1) as text-colour bits: the
// number of pixels in the cell that differ from the background.
int lit_pixels_in_cell(int column, int row);

// A copy of every pixel of the screen, row by row.
std::vector<std::uint8_t> screen_pixels();

// The pixels of one 8x16 cell, row by row.
std::vector<std::uint8_t> cell_pixels(int column, int row);

// Success when the cells from (column, row) rightwards show `text`, pixel for
// pixel as gprintf draws it alone on a fresh screen; the screen under test is
// left as it was.
testing::AssertionResult cells_show(int column, int row, const std::string& text);

// Success when `actual` equals `expected` pixel for pixel; otherwise says how
// many pixels differ and where the first one is.
testing::AssertionResult same_pixels(const std::vector<std::uint8_t>& expected,
                                     const std::vector<std::uint8_t>& actual);
