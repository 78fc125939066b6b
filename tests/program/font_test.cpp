// The console font: that every printable code and every code of the upper
// half has a glyph of its own shaped like its character, that the control
// codes show the replacement glyph, which code shows which character, and
// that the committed table is what tools/gen_font_table.py makes now from the
// installed fonts.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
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

constexpr unsigned char no_break_space_code = 0xFF;

// Code page 437's upper half, from accented letters to box drawing, Greek and
// mathematics: all 128 characters, none drawn with a neighbour's glyph.
TEST(ConsoleFont, EveryUpperCodeHasAGlyphOfItsOwn) {
  std::set<Glyph> seen;
  for (int code = first_upper_code; code <= last_upper_code; ++code) {
    const Glyph& glyph = glyph_for(static_cast<unsigned char>(code));
    EXPECT_NE(glyph, replacement()) << "code " << code;
    if (code == no_break_space_code) {
      EXPECT_EQ(glyph, glyph_for(' ')) << "the no-break space looks like a space";
      continue;
    }
    EXPECT_FALSE(is_blank(glyph)) << "code " << code;
    EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " repeats an earlier glyph";
  }
}

TEST(ConsoleFont, ControlCodesShowTheReplacementGlyph) {
  EXPECT_FALSE(is_blank(replacement()));
  for (int code = 0; code < first_glyph_code; ++code) {
    EXPECT_EQ(glyph_for(static_cast<unsigned char>(code)), replacement()) << "code " << code;
  }
  EXPECT_EQ(glyph_for(127), replacement());
}

TEST(ConsoleFont, EachCharacterOfThePcSetHasItsCode) {
  const struct {
    char32_t code_point = 0;
    std::optional<unsigned char> code;
  } cases[] = {
      {U'A', 'A'},           {U'~', '~'},           {U'\u00FC', 0x81},  // u with diaeresis
      {U'\u00E9', 0x82},     {U'\u00E4', 0x84},     {U'\u00F6', 0x94},
      {U'\u00C4', 0x8E},     {U'\u00DF', 0xE1},     {U'\u00B5', 0xE6},  // sharp s, micro sign
      {U'\u03A9', 0xEA},     {U'\u2591', 0xB0},     {U'\u2593', 0xB2},  // omega, light and dark shade
      {U'\u2550', 0xCD},     {U'\u25A0', 0xFE},     {U'\u00A0', 0xFF},  // double line, square, no-break space
      {U'\u20AC', {}},       {U'\u00A4', {}},       {U'\u65E5', {}},    // euro, currency sign, a CJK character
      {U'\u03B2', {}},       {U'\U0001F600', {}},   {U'\n', {}},        // beta (437 has only sharp s), emoji
      {U'\u007F', {}},       {U'\u0000', {}},       {U'\u001B', {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(console_code_for(c.code_point), c.code) << "U+" << std::hex << static_cast<std::uint32_t>(c.code_point);
  }
  for (int code = first_upper_code; code <= last_upper_code; ++code) {
    EXPECT_NE(console_code_for(static_cast<char32_t>(code)), static_cast<unsigned char>(code))
        << "code " << code << " is not the Latin-1 character of that number";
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

// A small accented letter is its base letter with a mark above it.
TEST(ConsoleFont, AccentedLettersAreTheirBaseLetterWithAMark) {
  const std::pair<unsigned char, char> letters[] = {
      {0x81, 'u'}, {0x82, 'e'}, {0x84, 'a'}, {0x85, 'a'}, {0x94, 'o'}, {0xA4, 'n'},
  };
  for (const auto& [code, base] : letters) {
    const Glyph& glyph = glyph_for(code);
    const Glyph& base_glyph = glyph_for(static_cast<unsigned char>(base));
    const int base_top = first_ink_row(base_glyph);
    for (int row = base_top; row < glyph_h_px; ++row) {
      EXPECT_EQ(glyph.at(static_cast<std::size_t>(row)), base_glyph.at(static_cast<std::size_t>(row)))
          << "code " << int{code} << " row " << row;
    }
    EXPECT_LT(first_ink_row(glyph), base_top - 1) << "code " << int{code} << " has a mark above";
  }
  // The half blocks fill their half of the cell; the single and the double line differ.
  constexpr unsigned char upper_half = 0xDF;
  constexpr unsigned char lower_half = 0xDC;
  EXPECT_EQ(first_ink_row(glyph_for(upper_half)), 0);
  EXPECT_EQ(last_ink_row(glyph_for(upper_half)), glyph_h_px / 2 - 1);
  EXPECT_EQ(first_ink_row(glyph_for(lower_half)), glyph_h_px / 2);
  EXPECT_EQ(last_ink_row(glyph_for(lower_half)), glyph_h_px - 1);
  constexpr unsigned char single_line = 0xC4;
  constexpr unsigned char double_line = 0xCD;
  EXPECT_EQ(first_ink_row(glyph_for(single_line)), last_ink_row(glyph_for(single_line)));
  EXPECT_LT(first_ink_row(glyph_for(double_line)), last_ink_row(glyph_for(double_line)));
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
