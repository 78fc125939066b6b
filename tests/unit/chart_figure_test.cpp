// The texts a figure sets as text are the texts the labels stage draws, in
// the same cells: every placed text shows there pixel for pixel, and every
// cell the stage lit belongs to a placed text or to a legend sample.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart_fixture.h"
#include "display/labels_legend.h"
#include "model/shared_state.h"

namespace {

using FigureTexts = ChartState;

constexpr int legend_sample_column = 5;
constexpr int legend_first_sample_row = 23;
constexpr int legend_last_sample_row = 29;

TEST_F(FigureTexts, AreTheLabelsStageTextsInTheirCells) {
  const struct {
    std::string input;
    std::string output;
  } names[] = {
      {"new", "OUT.DAT"},
      {"fourteen_chars", "fourteen_chars"},          // the longest that ends in column 80
      {"fifteen_chars_x", "nineteen_characters"},    // these go on at column 1 of the next row
      {"a/folder/much/longer/than/a/caption.dat", "out"},
      {"Grün\u65e5.dat", "Maß.svg"},                 // one console code for each character
  };
  for (const auto& name : names) {
    SCOPED_TRACE(name.input + " " + name.output);
    prepare_chart_state();
    ifile = name.input;
    ofile = name.output;
    draw_labels_and_legend();
    std::vector<std::vector<bool>> placed_cells(31, std::vector<bool>(81, false));
    for (const PlacedText& placed : labels_and_legend_texts(ifile, ofile)) {
      EXPECT_TRUE(cells_show(placed.column, placed.row, placed.text)) << placed.text;
      for (std::size_t i = 0; i < placed.text.size(); ++i) {
        placed_cells.at(static_cast<std::size_t>(placed.row)).at(static_cast<std::size_t>(placed.column) + i) = true;
      }
    }
    for (int row = 1; row <= 30; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const bool sample = column == legend_sample_column && row >= legend_first_sample_row &&
                            row <= legend_last_sample_row;
        if (sample || lit_pixels_in_cell(column, row) == 0) continue;
        EXPECT_TRUE(placed_cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column)))
            << "cell (" << column << ", " << row << ") has text that no placed text holds";
      }
    }
  }
}

}  // namespace
