// The chart stages on the 640x480 screen, checked by pixel: the reference
// grid's circles, axes and diagonals, the position markers alone, in
// overlapping and touching groups and over the grid and the labels, and the
// labels and legend. Each test starts from prepare_chart_state (all codes 0).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "chart_fixture.h"
#include "display/chart.h"
#include "display/labels_legend.h"
#include "display/position_markers.h"
#include "display/reference_grid.h"
#include "graphics/graphics.h"
#include "model/position_table.h"
#include "model/screen_projection.h"
#include "model/shared_state.h"

namespace {

using LabelsAndLegend = ChartState;
using Markers = ChartState;
using ReferenceGrid = ChartState;

// Index 0 is also what the grid test expects of pixels that no stage has lit, so on such a
// background a black outline shows only where it covers something. The marker tests that check
// outlines on an empty background fill the screen with `paper` first.
constexpr int black = 0;
constexpr int white = 15;
// Not used by the chart, so that pixels the stages leave alone show.
constexpr int paper = 8;
// The centre of the circles. With the largest radius, 234, the drawing spans columns 85 to 553 and
// rows 5 to 473, the limits used throughout the grid test.
constexpr int cx = 319;
constexpr int cy = 239;
// The colours of types 1..6.
int colour_of(int type_code) {
  // Type 1 is at index 0. Type 0 has no fill colour: asking for it, or for a type above 6, makes
  // `at` throw instead of reading past the table.
  constexpr std::array<int, 6> colours = {5, 9, 3, 2, 14, 12};
  return colours.at(static_cast<std::size_t>(type_code - 1));
}

std::size_t index_of(int x, int y) {
  // Row by row from the top left, the order of `screen.pixels`; (3, 2) is 2 * 640 + 3 = 1283. Used
  // to look up a pixel in a saved copy of the screen.
  return static_cast<std::size_t>(y) * Screen::width_px + static_cast<std::size_t>(x);
}

// Overwrites the whole picture, so it has to come before the stage under test draws.
void paper_screen() { std::fill(screen.pixels.begin(), screen.pixels.end(), static_cast<std::uint8_t>(paper)); }

// Changes the table entry and paints nothing; the marker appears with the next `draw_all_markers`.
// `record` counts from 0 and is not range-checked, so it must be below `position_count`.
void set_code(int record, int code) { rec[static_cast<std::size_t>(record)] = static_cast<std::int16_t>(code); }

// All four bounds belong to the square, so its width is right - left + 1.
struct Square {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Three pixels to each side of the point make 7x7. Record 1, at (347, 236), covers columns 344 to
// 350 and rows 233 to 239.
Square square_of(int record) {
  const projection::Pixel point = projection::point_of(record);
  return {point.x - 3, point.y - 3, point.x + 3, point.y + 3};
}

// Because the bounds are inclusive, `<=` counts a single common row or column as sharing. Squares
// that merely touch, one ending at column 350 and the next starting at 351, do not share.
bool share_pixels(const Square& a, const Square& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Whether a record's square shares no pixel with any other record's.
bool alone(int record) {
  // A record that passes has its 49 pixels to itself, so what they show does not depend on the
  // order in which the markers are drawn.
  for (int other = 0; other < position_count; ++other) {
    if (other != record && share_pixels(square_of(record), square_of(other))) return false;
  }
  return true;
}

// Success when the square's outline is all `edge` and its 5x5 inside all
// `inside`, except the point, which must be `point`.
testing::AssertionResult square_shows(int record, int edge, int inside, int point) {
  // The bounds are worked out from the projection again, not taken from the drawing code's result.
  // The first wrong pixel ends the check, so a failure names one pixel and not up to 49.
  const Square s = square_of(record);
  const projection::Pixel centre = projection::point_of(record);
  for (int y = s.top; y <= s.bottom; ++y) {
    for (int x = s.left; x <= s.right; ++x) {
      const bool on_edge = x == s.left || x == s.right || y == s.top || y == s.bottom;
      const int want = on_edge ? edge : (x == centre.x && y == centre.y ? point : inside);
      if (pixel(x, y) != want) {
        return testing::AssertionFailure() << "record " << record << ": (" << x << ", " << y << ") holds "
                                           << pixel(x, y) << ", expected " << want;
      }
    }
  }
  return testing::AssertionSuccess();
}

TEST_F(ReferenceGrid, CirclesAxesAndDiagonals) {
  draw_reference_grid();

  // The four extreme points of a circle must be lit and the pixels just beyond them dark, which
  // fixes the radius exactly: for 71 the centre row is lit at 248 and 390 and dark at 247 and 391.
  // This works at the sides because the horizontal axis runs one row higher.
  for (const int r : {71, 147, 234}) {
    SCOPED_TRACE(testing::Message() << "circle of radius " << r);
    EXPECT_EQ(pixel(cx - r, cy), white);
    EXPECT_EQ(pixel(cx + r, cy), white);
    EXPECT_EQ(pixel(cx, cy - r), white);
    EXPECT_EQ(pixel(cx, cy + r), white);
    EXPECT_EQ(pixel(cx - r - 1, cy), black);
    EXPECT_EQ(pixel(cx + r + 1, cy), black);
    // Above the top and below the bottom only the vertical axis is lit.
    for (int x = cx - 3; x <= cx + 3; ++x) {
      if (x == cx) continue;
      EXPECT_EQ(pixel(x, cy - r - 1), black) << x;
      EXPECT_EQ(pixel(x, cy + r + 1), black) << x;
    }
  }

  // Horizontal axis one row above the centre; the centre row holds only the
  // circles, the vertical axis and the first diagonal.
  for (int x = 85; x <= 553; ++x) EXPECT_EQ(pixel(x, cy - 1), white) << x;
  EXPECT_EQ(pixel(84, cy - 1), black);
  EXPECT_EQ(pixel(554, cy - 1), black);
  std::vector<int> lit_in_centre_row;
  for (int x = 0; x < Screen::width_px; ++x) {
    if (pixel(x, cy) != black) lit_in_centre_row.push_back(x);
  }
  // The circles give 319 - 234 = 85, 172 and 248 on the left and 390, 466 and 553 on the right.
  // The first diagonal crosses this row at 318 (165 steps from 153), and the second one at 319,
  // where the vertical axis hides it.
  EXPECT_EQ(lit_in_centre_row, (std::vector<int>{85, 172, 248, 318, 319, 390, 466, 553}));

  for (int y = 5; y <= 473; ++y) EXPECT_EQ(pixel(cx, y), white) << y;
  EXPECT_EQ(pixel(cx, 4), black);
  EXPECT_EQ(pixel(cx, 474), black);

  // First diagonal: (153, 404) up to (484, 73), exactly 45 degrees.
  for (int i = 0; i <= 331; ++i) EXPECT_EQ(pixel(153 + i, 404 - i), white) << i;
  EXPECT_EQ(pixel(152, 405), black);
  EXPECT_EQ(pixel(485, 72), black);
  // Second diagonal: (154, 73) down to (484, 404), one column short of 45 degrees.
  for (int y = 73; y <= 404; ++y) {
    // Adding 331, half the divisor 662, turns the truncating division into rounding. Row 73 gives
    // 154 and row 404 gives 484. The 331 steps down cover 330 columns, so one column repeats: rows
    // 238 and 239 both give 319.
    const int x = 154 + ((y - 73) * 330 * 2 + 331) / (331 * 2);   // nearest to the true line
    EXPECT_EQ(pixel(x, y), white) << y;
  }
  EXPECT_EQ(pixel(153, 72), black);
  EXPECT_EQ(pixel(485, 405), black);
  // The left ends: one column apart.
  EXPECT_EQ(pixel(153, 404), white);
  EXPECT_EQ(pixel(152, 404), black);
  EXPECT_EQ(pixel(154, 73), white);
  EXPECT_EQ(pixel(153, 73), black);

  // Nothing outside the outer circle's square.
  for (int y = 0; y < screen.height_px; ++y) {
    for (int x = 0; x < Screen::width_px; ++x) {
      if (x < 85 || x > 553 || y < 5 || y > 473) {
        // ASSERT leaves the test at the first stray pixel; EXPECT could print a message for
        // thousands of them.
        ASSERT_EQ(pixel(x, y), black) << x << ", " << y;
      }
    }
  }
}

TEST_F(Markers, EachCodeHasItsLook) {
  struct Case {
    int code;
    int edge;
    int inside;
    int point;
  };
  // Codes outside 0 to 6 get a white outline and leave the inside alone, point included. Code 0
  // gets a black outline and a white point. Codes 1 to 6 fill the whole inside, so inside and
  // point are the same colour.
  const Case cases[] = {
      {7, white, paper, paper},  {-38, white, paper, paper}, {-49, white, paper, paper},
      {17, white, paper, paper}, {-16, white, paper, paper}, {0, black, paper, white},
      {1, black, 5, 5},          {2, black, 9, 9},           {3, black, 3, 3},
      {4, black, 2, 2},          {5, black, 14, 14},         {6, black, 12, 12},
  };
  const int records[] = {0, 46, 102, 189, 8};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code);
    prepare_chart_state();
    // Fresh paper for each code: the codes that leave the inside alone would otherwise show what
    // an earlier case painted there.
    paper_screen();
    for (int record = 0; record < position_count; ++record) set_code(record, c.code);
    draw_all_markers();
    for (const int record : records) {
      // The whole table holds the same code, so an overlapping neighbour would draw its own edge
      // into this square and the expected look would not hold.
      ASSERT_TRUE(alone(record)) << record;
      EXPECT_TRUE(square_shows(record, c.edge, c.inside, c.point));
    }
  }
}

// The first call fills the inside with type 3's colour, which is also index 3. The second may
// redraw the outline and the point, but the other 24 inside pixels must keep that 3.
TEST_F(Markers, TypeZeroKeepsTheInsideItHad) {
  paper_screen();
  paint_type(0, 3);
  paint_type(0, 0);
  EXPECT_TRUE(square_shows(0, black, 3, white));
}

TEST_F(Markers, OverlappingPairShowsBothColoursLaterOnTop) {
  // Records 1 and 181 sit five rows apart in one column.
  ASSERT_EQ(projection::point_of(1).x, 347);
  ASSERT_EQ(projection::point_of(1).y, 236);
  ASSERT_EQ(projection::point_of(181).x, 347);
  ASSERT_EQ(projection::point_of(181).y, 241);
  for (int first = 1; first <= 6; ++first) {
    for (int second = 1; second <= 6; ++second) {
      SCOPED_TRACE(testing::Message() << "types " << first << " and " << second);
      prepare_chart_state();
      paper_screen();
      set_code(1, first);
      set_code(181, second);
      draw_all_markers();
      for (int y = 233; y <= 244; ++y) {
        for (int x = 344; x <= 350; ++x) {
          // The squares cover rows 233 to 239 and 238 to 244. Record 181 is drawn later, so row
          // 238 is its black top edge, while row 239, record 1's bottom edge, lies under its fill
          // and is not counted as an edge.
          const bool edge = x == 344 || x == 350 || y == 233 || y == 238 || y == 244;
          const int want = edge ? black : colour_of(y < 238 ? first : second);
          ASSERT_EQ(pixel(x, y), want) << x << ", " << y;
        }
      }
    }
  }
}

TEST_F(Markers, TouchingRingSharesNoPixel) {
  const int ring[] = {8, 21, 34, 54, 67, 80, 103, 116, 129, 149, 162, 175};
  constexpr std::size_t ring_size = std::size(ring);
  // The modulo closes the ring, pairing the last record, 175, with the first, 8.
  for (std::size_t i = 0; i < ring_size; ++i) {
    const Square a = square_of(ring[i]);
    const Square b = square_of(ring[(i + 1) % ring_size]);
    SCOPED_TRACE(testing::Message() << "records " << ring[i] << " and " << ring[(i + 1) % ring_size]);
    const bool rows_meet = a.top <= b.bottom && b.top <= a.bottom;
    const bool columns_meet = a.left <= b.right && b.left <= a.right;
    // Adjoining columns are not enough: the squares must also have a row in common, or two squares
    // far above one another would count as touching. The case below needs a common column
    // likewise.
    const bool side_by_side = (a.right + 1 == b.left || b.right + 1 == a.left) && rows_meet;
    const bool one_above = (a.bottom + 1 == b.top || b.bottom + 1 == a.top) && columns_meet;
    EXPECT_TRUE(side_by_side || one_above);
    for (int other = 0; other < position_count; ++other) {
      if (other != ring[i]) {
        EXPECT_FALSE(share_pixels(a, square_of(other))) << other;
      }
    }
  }
  paper_screen();
  // Types 1 to 6 go twice round the twelve records, so touching markers differ in colour, also
  // where type 6 meets type 1 at the end. A marker drawn one pixel too wide would spoil its
  // neighbour.
  for (std::size_t i = 0; i < ring_size; ++i) set_code(ring[i], static_cast<int>(i % 6) + 1);
  draw_all_markers();
  for (std::size_t i = 0; i < ring_size; ++i) {
    const int colour = colour_of(static_cast<int>(i % 6) + 1);
    EXPECT_TRUE(square_shows(ring[i], black, colour, colour));
  }
}

TEST_F(Markers, OverTheGrid) {
  // Records on the three circles and on the axes.
  const int records[] = {0, 7, 20, 23, 46, 93, 164};
  for (const int code : {0, 1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(testing::Message() << "type " << code);
    prepare_chart_state();
    draw_reference_grid();
    // Copied after the grid and before the markers, so it tells what lay under each marker.
    const std::vector<std::uint8_t> grid = screen_pixels();
    for (int record = 0; record < position_count; ++record) set_code(record, code);
    draw_all_markers();
    for (const int record : records) {
      SCOPED_TRACE(testing::Message() << "record " << record);
      ASSERT_TRUE(alone(record));
      const Square s = square_of(record);
      const projection::Pixel centre = projection::point_of(record);
      int grid_inside = 0;
      for (int y = s.top + 1; y < s.bottom; ++y) {
        for (int x = s.left + 1; x < s.right; ++x) {
          const int before = grid[index_of(x, y)];
          // The point is left out because type 0 paints it white anyway. Without a grid pixel
          // elsewhere inside, the check that the grid shows through would prove nothing.
          if (x != centre.x || y != centre.y) grid_inside += before == white ? 1 : 0;
        }
      }
      ASSERT_GT(grid_inside, 0) << "the grid does not cross this marker";
      if (code == 0) {
        // The grid still shows through the outline.
        for (int y = s.top + 1; y < s.bottom; ++y) {
          for (int x = s.left + 1; x < s.right; ++x) {
            const int before = grid[index_of(x, y)];
            const int want = x == centre.x && y == centre.y ? white : before;
            EXPECT_EQ(pixel(x, y), want) << x << ", " << y;
          }
        }
        for (int x = s.left; x <= s.right; ++x) EXPECT_EQ(pixel(x, s.top), black);
      } else {
        const int colour = colour_of(code);
        EXPECT_TRUE(square_shows(record, black, colour, colour));
      }
    }
  }
}

TEST_F(Markers, DrawnOverTheScaleLabels) {
  ifile = "new";
  ofile = "OUT.DAT";
  draw_labels_and_legend();
  draw_reference_grid();
  const std::vector<std::uint8_t> before = screen_pixels();
  set_code(105, 3);
  set_code(177, 5);
  // Draws the whole table, the other records with code 0, so the comparison below also requires
  // that none of those changes a pixel of the two labels.
  draw_all_markers();
  const struct {
    int record;
    int first_column;   // the label "10" in this column and the next
    int colour;
  } cases[] = {{105, 31, colour_of(3)}, {177, 49, colour_of(5)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "record " << c.record);
    const Square s = square_of(c.record);
    // The square's top two rows are the label cells' bottom two pixel rows.
    ASSERT_EQ(s.top, 254);
    // Text cells are 8 pixels wide and 16 high and count from 1. Column 31 starts at 30 * 8 = 240,
    // so the label's two cells span 240 to 255, and row 16 covers pixel rows 240 to 255.
    ASSERT_GE(s.left, (c.first_column - 1) * 8);
    ASSERT_LE(s.right, (c.first_column + 1) * 8 - 1);
    EXPECT_TRUE(square_shows(c.record, black, c.colour, c.colour));
    for (int y = 240; y < 256; ++y) {
      for (int x = (c.first_column - 1) * 8; x < (c.first_column + 1) * 8; ++x) {
        // The square's bottom, row 260, needs no test because the loop ends at row 255.
        const bool in_square = x >= s.left && x <= s.right && y >= s.top;
        if (!in_square) {
          EXPECT_EQ(pixel(x, y), before[index_of(x, y)]) << x << ", " << y;
        }
      }
    }
  }
}

TEST_F(Markers, PaintingTheTypeShownChangesNoPixel) {
  ifile = "new";
  ofile = "OUT.DAT";
  draw_labels_and_legend();
  draw_reference_grid();
  const int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, -38, -49, 17, -16, 0};
  // Thirteen codes dealt out in turn mix filled markers with those that leave the inside alone,
  // over grid, labels and empty background.
  for (int record = 0; record < position_count; ++record) {
    set_code(record, codes[static_cast<std::size_t>(record) % std::size(codes)]);
  }
  draw_all_markers();
  const std::vector<std::uint8_t> shown = screen_pixels();
  for (int record = 0; record < position_count; ++record) {
    // A record that a later one partly covers would come back on top.
    bool covered = false;
    // Later records alone matter: an overlapping earlier one already lies underneath, so
    // repainting this record hides nothing new.
    for (int later = record + 1; later < position_count; ++later) {
      covered = covered || share_pixels(square_of(record), square_of(later));
    }
    if (covered) continue;
    SCOPED_TRACE(testing::Message() << "record " << record << ", code " << rec[static_cast<std::size_t>(record)]);
    paint_type(static_cast<std::int16_t>(record), rec[static_cast<std::size_t>(record)]);
    // Compares the whole screen, not just this square. As long as it passes, the screen still
    // equals `shown` for the next record; after a failure the later comparisons would mean little,
    // hence ASSERT.
    ASSERT_TRUE(same_pixels(shown, screen_pixels()));
  }
}

TEST_F(LabelsAndLegend, LegendSamples) {
  ifile = "new";
  ofile = "OUT.DAT";
  paper_screen();
  draw_labels_and_legend();
  // The sample for type 0 is a bare white point without the outline its marker has on the chart;
  // the loop below checks that its 7x7 surroundings stay untouched.
  EXPECT_EQ(pixel(35, 359), white);
  for (int dy = -3; dy <= 3; ++dy) {
    for (int dx = -3; dx <= 3; ++dx) {
      if (dx != 0 || dy != 0) {
        EXPECT_EQ(pixel(35 + dx, 359 + dy), paper) << dx << ", " << dy;
      }
    }
  }
  // One text row of 16 pixels apart, starting in row 24: 23 * 16 + 4 = 372. The centre, top + 3,
  // is 7 pixels into the row, just as 359 is in row 23.
  const int tops[] = {372, 388, 404, 420, 436, 452};
  for (int type_code = 1; type_code <= 6; ++type_code) {
    SCOPED_TRACE(testing::Message() << "type " << type_code);
    const int top = tops[type_code - 1];
    for (int y = top; y <= top + 6; ++y) {
      for (int x = 32; x <= 38; ++x) {
        const bool edge = x == 32 || x == 38 || y == top || y == top + 6;
        EXPECT_EQ(pixel(x, y), edge ? black : colour_of(type_code)) << x << ", " << y;
      }
    }
    // The pixels around the sample stay as they were.
    for (int y = top - 1; y <= top + 7; ++y) {
      EXPECT_EQ(pixel(31, y), paper);
      EXPECT_EQ(pixel(39, y), paper);
    }
    for (int x = 31; x <= 39; ++x) {
      EXPECT_EQ(pixel(x, top - 1), paper);
      EXPECT_EQ(pixel(x, top + 7), paper);
    }
  }
}

TEST_F(LabelsAndLegend, Texts) {
  ifile = "new";
  ofile = "OUT.DAT";
  draw_labels_and_legend();
  const struct {
    int column;
    int row;
    const char* text;
  } texts[] = {
      {10, 16, "30"},     {21, 16, "20"}, {31, 16, "10"}, {49, 16, "10"}, {59, 16, "20"}, {70, 16, "30"},
      {40, 1, "30"},      {40, 6, "20"},  {40, 11, "10"}, {40, 20, "10"}, {40, 25, "20"}, {40, 30, "30"},
      {1, 22, "Legend:"}, {1, 23, "0 ="}, {1, 24, "1 ="}, {1, 25, "2 ="}, {1, 26, "3 ="}, {1, 27, "4 ="},
      {1, 28, "5 ="},     {1, 29, "6 ="}, {60, 1, "IFile: new"},         {60, 2, "OFile: OUT.DAT"},
      {6, 4, "morvilka " MORVILKA_VERSION}, {1, 5, "position types"},    {1, 6, "+- 0-6 Esc=save"},
  };
  for (const auto& t : texts) EXPECT_TRUE(cells_show(t.column, t.row, t.text));
  // Column 4 separates the "=" from the sample in column 5 and must stay blank.
  for (int row = 23; row <= 29; ++row) EXPECT_EQ(lit_pixels_in_cell(4, row), 0) << row;
  // Both digits of a label must have lit pixels, counted independently of the text comparison
  // above.
  for (const int column : {10, 11, 21, 22, 31, 32, 49, 50, 59, 60, 70, 71}) {
    EXPECT_GT(lit_pixels_in_cell(column, 16), 0) << column;
  }
  for (const int row : {1, 6, 11, 20, 25, 30}) {
    EXPECT_GT(lit_pixels_in_cell(40, row), 0) << row;
    EXPECT_GT(lit_pixels_in_cell(41, row), 0) << row;
  }
  // Row 30 holds only the bottom label.
  for (int column = 1; column <= 80; ++column) {
    if (column != 40 && column != 41) {
      EXPECT_EQ(lit_pixels_in_cell(column, 30), 0) << column;
    }
  }
}

// "IFile: " takes columns 60 to 66, leaving 14 for the name up to column 80. A name of 19 splits
// into 14 and 5. From 20 on it becomes "..." and its last 11 characters, which again fill 14
// columns.
TEST_F(LabelsAndLegend, LongFileNamesGoOnAtColumn1OfTheNextRow) {
  struct Case {
    std::string in;
    std::string out;
    std::vector<std::pair<std::pair<int, int>, std::string>> cells;
    std::vector<int> rows_blank_at_the_left;   // nothing of a caption in columns 1 to 10
  };
  const std::vector<Case> cases = {
      {"ABCDEFGHIJKLMNOPQRS", "OUT.DAT",
       {{{60, 1}, "IFile: ABCDEFGHIJKLMN"}, {{1, 2}, "OPQRS"}, {{60, 2}, "OFile: OUT.DAT"}}, {3}},
      {"new", "abcdefghijklmnopqrs",
       {{{60, 1}, "IFile: new"}, {{60, 2}, "OFile: abcdefghijklmn"}, {{1, 3}, "opqrs"}}, {2}},
      {"ABCDEFGHIJKLMN", "OUT.DAT", {{{60, 1}, "IFile: ABCDEFGHIJKLMN"}, {{60, 2}, "OFile: OUT.DAT"}}, {2, 3}},
      // Longer than 19: the end of the name behind "...", ending at column 80.
      {"ABCDEFGHIJKLMNOPQRST", "/home/user/positions/abcdefghijklmnopqrs",
       {{{60, 1}, "IFile: ...JKLMNOPQRST"}, {{60, 2}, "OFile: ...ijklmnopqrs"}}, {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in + " " + c.out);
    // Each case needs a blank screen: the first leaves "OPQRS" in row 2, where the second expects
    // nothing at the left.
    prepare_chart_state();
    ifile = c.in;
    ofile = c.out;
    draw_labels_and_legend();
    for (const auto& [cell, text] : c.cells) EXPECT_TRUE(cells_show(cell.first, cell.second, text));
    for (const int row : c.rows_blank_at_the_left) {
      for (int column = 1; column <= 10; ++column) EXPECT_EQ(lit_pixels_in_cell(column, row), 0) << column;
    }
  }
}

}  // namespace
