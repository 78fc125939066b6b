// The text console: where gotoxy puts the cursor, which cell each character
// of gprintf lands in, and that a character replaces its whole cell and
// nothing else. The screen starts in a paper colour no text uses, so every
// written cell shows; start with cells_written.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chart_fixture.h"
#include "graphics/font_8x16.h"
#include "graphics/graphics.h"

namespace {

constexpr int paper = 12;
constexpr int columns = Screen::text_columns;
constexpr int rows = 30;

using Cell = std::pair<int, int>;   // column, row, counted from 1

void paper_screen(int height_px = 480) {
  ScreenSettings settings;
  settings.display = DisplayKind::headless;
  settings.height_px = height_px;
  reset_screen(settings);
  // Exactly the screen's size, so that AddressSanitizer sees any write past its last row.
  screen.pixels.shrink_to_fit();
  std::fill(screen.pixels.begin(), screen.pixels.end(), static_cast<std::uint8_t>(paper));
}

// The cells of which any pixel no longer holds paper.
std::set<Cell> cells_written() {
  std::set<Cell> written;
  for (int y = 0; y < screen.height_px; ++y) {
    for (int x = 0; x < Screen::width_px; ++x) {
      if (screen.at(x, y) != paper) written.insert({x / Screen::cell_w_px + 1, y / Screen::cell_h_px + 1});
    }
  }
  return written;
}

// Success when every pixel of the cell is the text colour where the glyph of
// `code` has a bit and the background colour elsewhere.
testing::AssertionResult cell_holds_glyph(Cell cell, unsigned char code) {
  const Glyph& glyph = glyph_for(code);
  const std::vector<std::uint8_t> pixels = cell_pixels(cell.first, cell.second);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const unsigned bits = glyph.at(i / Screen::cell_w_px);
    const bool lit = ((bits >> (7 - i % Screen::cell_w_px)) & 1U) != 0;
    const int want = lit ? Screen::text_colour : Screen::background_colour;
    if (pixels[i] != want) {
      return testing::AssertionFailure() << "cell (" << cell.first << ", " << cell.second << ") pixel " << i
                                         << " holds " << int{pixels[i]} << ", expected " << want;
    }
  }
  return testing::AssertionSuccess();
}

TEST(Console, EachCharacterReplacesItsWholeCellAndNothingElse) {
  const struct {
    Cell cell;
    char character;
  } cases[] = {{{1, 1}, '#'}, {{80, 1}, 'W'}, {{1, 25}, 'g'}, {{80, 25}, '@'}, {{40, 13}, ' '}, {{17, 9}, '0'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.character << "' at " << c.cell.first << ", " << c.cell.second);
    paper_screen();
    gotoxy(c.cell.first, c.cell.second);
    gprintf("%c", c.character);
    EXPECT_EQ(cells_written(), std::set<Cell>{c.cell});
    EXPECT_TRUE(cell_holds_glyph(c.cell, static_cast<unsigned char>(c.character)));
  }
}

TEST(Console, GotoxyTakesColumns1To80AndRows1To25AndIgnoresTheRest) {
  const struct {
    int column;
    int row;
    bool taken;
  } cases[] = {{1, 1, true},    {80, 1, true},   {1, 25, true},   {80, 25, true},  {33, 14, true},
               {0, 3, false},   {81, 3, false},  {3, 0, false},   {3, 26, false},  {3, 30, false},
               {-1, -1, false}, {80, 26, false}, {81, 25, false}, {0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "gotoxy(" << c.column << ", " << c.row << ")");
    paper_screen();
    gotoxy(5, 7);
    gotoxy(c.column, c.row);
    gprintf("#");
    const Cell expected = c.taken ? Cell{c.column, c.row} : Cell{5, 7};
    EXPECT_EQ(cells_written(), std::set<Cell>{expected});
  }
}

TEST(Console, NewlineTabAndTheEndOfARow) {
  struct Case {
    const char* name;
    Cell start;
    const char* text;
    std::set<Cell> hashes;   // the cells that end up showing '#', and no others written
  };
  const std::vector<Case> cases = {
      {"newline", {5, 3}, "#\n#", {{5, 3}, {1, 4}}},
      {"two newlines", {80, 10}, "\n\n#", {{1, 12}}},
      {"tab from column 1", {1, 2}, "\t#", {{9, 2}}},
      {"tab from column 5", {5, 2}, "\t#", {{9, 2}}},
      {"tab from column 8", {8, 2}, "\t#", {{9, 2}}},
      {"tab from a stop", {9, 2}, "\t#", {{17, 2}}},
      {"tab from column 16", {16, 2}, "\t#", {{17, 2}}},
      {"tab after text", {1, 2}, "##\t#\t#", {{1, 2}, {2, 2}, {9, 2}, {17, 2}}},
      {"four tabs", {1, 2}, "\t\t\t\t#", {{33, 2}}},
      {"tab to the last stop", {70, 2}, "\t#", {{73, 2}}},
      {"tab past the last stop", {73, 2}, "\t#", {{1, 3}}},
      {"past column 80", {79, 3}, "###", {{79, 3}, {80, 3}, {1, 4}}},
      {"column 80 then newline", {80, 3}, "#\n#", {{80, 3}, {1, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    paper_screen();
    gotoxy(c.start.first, c.start.second);
    gprintf("%s", c.text);
    EXPECT_EQ(cells_written(), c.hashes);
    for (const Cell& cell : c.hashes) EXPECT_TRUE(cell_holds_glyph(cell, '#'));
  }
}

TEST(Console, NothingIsWrittenBelowRow30) {
  paper_screen();
  gotoxy(1, 25);
  gprintf("\n\n\n\n\n#");
  EXPECT_EQ(cells_written(), (std::set<Cell>{Cell{1, 30}}));

  // Row 30 fills up; the rest of the text, newlines included, goes nowhere.
  const std::string long_text(300, '#');
  gprintf("%s\n\n%s\t\t%s", long_text.c_str(), long_text.c_str(), long_text.c_str());
  std::set<Cell> bottom_row;
  for (int column = 1; column <= columns; ++column) bottom_row.insert({column, rows});
  EXPECT_EQ(cells_written(), bottom_row);
  EXPECT_TRUE(cell_holds_glyph({80, rows}, '#'));

  // gotoxy still brings the cursor back.
  gotoxy(2, 2);
  gprintf("#");
  EXPECT_TRUE(cell_holds_glyph({2, 2}, '#'));
}

TEST(Console, TextOnTheShorterScreenStopsAtItsLastPixelRow) {
  // 350 rows hold 21 whole rows of cells and 14 pixel rows of the 22nd.
  paper_screen(350);
  gotoxy(3, 21);
  const std::string lines(static_cast<std::size_t>(5 * columns), '#');
  gprintf("#\n%s", lines.c_str());
  const std::set<Cell> written = cells_written();
  EXPECT_TRUE(written.contains({3, 21}));
  EXPECT_EQ(written.size(), 1U + columns);
  for (int column = 1; column <= columns; ++column) EXPECT_TRUE(written.contains({column, 22})) << column;
}

}  // namespace
