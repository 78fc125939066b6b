// The stage that writes the fixed texts of the chart and draws the legend.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/stage_status.h"

// The stage; cannot fail: stage_ok.
StageStatus draw_labels_and_legend();

// UTF-8 text (a name, or any text from outside) as the console codes that show it: one code per character, '?'
// for a character the font lacks, a control character, or a byte of no
// well-formed character.
std::string console_text(std::string_view name);

// The type code whose legend row holds the pixel: the row of its text
// "N =", from the left edge of the screen to the right edge of its sample.
[[nodiscard]] std::optional<int> legend_type_at(int x_px, int y_px);

// A piece of the stage's text where the console puts it: the cell of its
// first character (column and row, from 1) and characters without any
// control character.
struct PlacedText {
  int column = 1;
  int row = 1;
  std::string text;
};

// The texts draw_labels_and_legend writes, in its order and in the cells the
// console gives them, for pictures that keep text as text, with the captions
// of the files named (as it writes those of ifile and ofile).
std::vector<PlacedText> labels_and_legend_texts(const std::string& input_name, const std::string& output_name);

// The centre pixel of the legend's sample of `type_code` (0..6): the white
// dot of type 0, the middle of the square of the others.
struct LegendSample {
  int x_px = 0;
  int y_px = 0;
};
LegendSample legend_sample(int type_code);
