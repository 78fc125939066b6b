// The console font: that every printable code has a glyph of its own shaped
// like its character, that all other codes show the replacement glyph, and
// that the committed table is what tools/gen_font_table.py makes now from the
// installed font.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "graphics/font_8x16.h"
#include "test_support.h"

namespace {

constexpr int glyph_h_px = 16;
constexpr int glyph_w_px = 8;

bool ink_at(const Glyph& glyph, int row, int column) {
  return ((glyph.at(static_cast<std::size_t>(row)) >> (glyph_w_px - 1 - column)) & 1) != 0;
}

bool row_has_ink(const Glyph& glyph, int row) { return glyph.at(static_cast<std::size_t>(row)) != 0; }

int first_ink_row(const Glyph& glyph) {
  int row = 0;
  while (row < glyph_h_px && !row_has_ink(glyph, row)) ++row;
  return row;
}

int last_ink_row(const Glyph& glyph) {
  int row = glyph_h_px - 1;
  while (row >= 0 && !row_has_ink(glyph, row)) --row;
  return row;
}

int leftmost_ink_column(const Glyph& glyph, int row) {
  int column = 0;
  while (column < glyph_w_px && !ink_at(glyph, row, column)) ++column;
  return column;
}

bool is_blank(const Glyph& glyph) { return first_ink_row(glyph) == glyph_h_px; }

std::string describe(int code) { return "code " + std::to_string(code) + " '" + static_cast<char>(code) + "'"; }

const Glyph& replacement() { return glyph_for(0); }

TEST(ConsoleFont, EveryPrintableCodeHasAGlyphOfItsOwn) {
  std::set<Glyph> seen;
  for (int code = first_glyph_code; code <= last_glyph_code; ++code) {
    const Glyph& glyph = glyph_for(static_cast<unsigned char>(code));
    EXPECT_NE(glyph, replacement()) << describe(code);
    EXPECT_EQ(is_blank(glyph), code == ' ') << describe(code);
    EXPECT_TRUE(seen.insert(glyph).second) << describe(code) << " repeats an earlier glyph";
  }
}

TEST(ConsoleFont, EveryOtherCodeShowsTheReplacementGlyph) {
  EXPECT_FALSE(is_blank(replacement()));
  for (int code = 0; code <= 255; ++code) {
    if (code >= first_glyph_code && code <= last_glyph_code) continue;
    EXPECT_EQ(glyph_for(static_cast<unsigned char>(code)), replacement()) << "code " << code;
  }
}

// Where the ink of a character lies tells whether the table maps each code to
// its own character's glyph rather than a neighbour's.
TEST(ConsoleFont, GlyphsHaveTheirCharactersShapes) {
  struct InkBand {
    char character;
    int top_row_min;
    int bottom_row_max;
  };
  const InkBand bands[] = {
      {'_', 12, 15}, {'^', 0, 5}, {'\'', 0, 5}, {'`', 0, 5},
      {'"', 0, 5},   {'-', 5, 10}, {'~', 4, 10}, {'.', 8, 13}, {',', 8, 14},
  };
  for (const InkBand& band : bands) {
    const Glyph& glyph = glyph_for(static_cast<unsigned char>(band.character));
    EXPECT_GE(first_ink_row(glyph), band.top_row_min) << band.character;
    EXPECT_LE(last_ink_row(glyph), band.bottom_row_max) << band.character;
  }
  EXPECT_GE(last_ink_row(glyph_for('|')) - first_ink_row(glyph_for('|')), 8) << "'|' is a tall bar";

  // Slashes: the ink of the top row lies right or left of that of the bottom row.
  for (const auto& [character, top_is_right] : {std::pair{'/', true}, std::pair{'\\', false}}) {
    const Glyph& glyph = glyph_for(static_cast<unsigned char>(character));
    EXPECT_EQ(leftmost_ink_column(glyph, first_ink_row(glyph)) > leftmost_ink_column(glyph, last_ink_row(glyph)),
              top_is_right)
        << character;
  }
  // Angle brackets: the tip is the middle row, both ends lie on the other side.
  for (const auto& [character, tip_is_left] : {std::pair{'<', true}, std::pair{'>', false}}) {
    const Glyph& glyph = glyph_for(static_cast<unsigned char>(character));
    const int top_column = leftmost_ink_column(glyph, first_ink_row(glyph));
    const int tip_column = leftmost_ink_column(glyph, (first_ink_row(glyph) + last_ink_row(glyph)) / 2);
    EXPECT_EQ(top_column, leftmost_ink_column(glyph, last_ink_row(glyph))) << character;
    EXPECT_EQ(tip_column < top_column, tip_is_left) << character;
  }
}

const std::string generator_path = std::string(MORVILKA_SOURCE_DIR) + "/tools/gen_font_table.py";

TEST(FontGenerator, CommittedTableIsWhatTheInstalledFontGives) {
  const ScratchDir scratch;
  const std::string generated = scratch.file("font_8x16.cpp");
  const RunResult run = run_program("/usr/bin/env", {"python3", generator_path, "--output", generated});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(read_whole_file(generated),
            read_whole_file(std::string(MORVILKA_SOURCE_DIR) + "/src/graphics/font_8x16.cpp"))
      << "regenerate with: python3 tools/gen_font_table.py";
}

TEST(FontGenerator, MissingFontNamesThePackageToInstall) {
  const ScratchDir scratch;
  const std::string generated = scratch.file("font_8x16.cpp");
  const RunResult run = run_program(
      "/usr/bin/env",
      {"python3", generator_path, "--font", scratch.file("Missing-Terminus16.psf.gz"), "--output", generated});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("Missing-Terminus16.psf.gz not found"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("console-setup-linux"), std::string::npos) << run.err;
  EXPECT_TRUE(list_dir(scratch.path()).empty()) << "no table is written";
}

}  // namespace
