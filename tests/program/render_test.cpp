// --render through the built program: the PNG it writes is the chart the
// editor starts with, it writes no position file, and when the input or the
// picture fails it says so and leaves no picture behind.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "graphics/font_8x16.h"
#include "image/png_image.h"
#include "png_reading.h"
#include "test_support.h"

namespace {

constexpr int width_px = 640;
constexpr int height_px = 480;

// Record 0 has type 3, record 1 type 5, record 189 type 0; the rest cycles
// through every type and one code outside 0..6.
std::string sample_codes() {
  std::string codes = "35";
  while (codes.size() < 189) codes += "01234569"[codes.size() % 8];
  return codes + "0";
}

IndexedImage read_picture(const std::string& path) {
  std::string error;
  const std::optional<IndexedImage> image = read_indexed_png(path, error);
  if (!image) ADD_FAILURE() << path << ": " << error;
  return image.value_or(IndexedImage{});
}

int colour_at(const IndexedImage& image, int x, int y) {
  return image.pixels.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width_px) +
                         static_cast<std::size_t>(x));
}

TEST(Render, WritesTheChartTheEditorStartsWithAndNoPositionFile) {
  ScratchDir render_dir;
  write_whole_file(render_dir.file("IN.DAT"), sample_codes());
  const RunResult render =
      run_program(MORVILKA_BINARY, {"--render=chart.png", "IN.DAT"}, {.working_dir = render_dir.path()});
  ASSERT_EQ(render.exit_code, 0) << render.out;
  EXPECT_EQ(render.out, "");
  EXPECT_EQ(render.err, "");
  EXPECT_EQ(list_dir(render_dir.path()), (std::vector<std::string>{"IN.DAT", "chart.png"}));
  EXPECT_EQ(read_whole_file(render_dir.file("IN.DAT")), sample_codes());

  const IndexedImage chart = read_picture(render_dir.file("chart.png"));
  ASSERT_EQ(chart.width_px, width_px);
  ASSERT_EQ(chart.height_px, height_px);
  // The middle of three markers: type 3 cyan, type 5 yellow, type 0 a white dot.
  EXPECT_EQ(colour_at(chart, 427, 239), 3);
  EXPECT_EQ(colour_at(chart, 347, 236), 14);
  EXPECT_EQ(colour_at(chart, 552, 259), 15);

  // A headless session on the same file that ends at once. Its output file
  // has the picture's name so that both show the same "OFile:" caption.
  ScratchDir session_dir;
  write_whole_file(session_dir.file("IN.DAT"), sample_codes());
  const RunResult session = run_program(
      MORVILKA_BINARY, {"--display=headless", "--screenshot=shot.png", "IN.DAT", "chart.png"},
      {.working_dir = session_dir.path()});
  ASSERT_EQ(session.exit_code, 0) << session.out;
  const IndexedImage shot = read_picture(session_dir.file("shot.png"));
  ASSERT_EQ(shot.pixels.size(), chart.pixels.size());

  // The editing loop adds only the white outline of the current position,
  // record 0 (the 7x7 square around its point), and the two status lines.
  const auto in_highlight = [](int x, int y) { return x >= 424 && x <= 430 && y >= 236 && y <= 242; };
  const auto in_status_lines = [](int x, int y) { return x < 10 * 8 && y < 2 * 16; };
  EXPECT_EQ(colour_at(shot, 424, 236), 15);
  EXPECT_EQ(colour_at(chart, 424, 236), 0);
  int differing_px = 0;
  for (int y = 0; y < height_px; ++y) {
    for (int x = 0; x < width_px; ++x) {
      if (in_highlight(x, y) || in_status_lines(x, y) || colour_at(shot, x, y) == colour_at(chart, x, y)) continue;
      if (differing_px++ == 0) {
        ADD_FAILURE() << "first difference at (" << x << "," << y << "): " << colour_at(chart, x, y)
                      << " in the render, " << colour_at(shot, x, y) << " on the screen";
      }
    }
  }
  EXPECT_EQ(differing_px, 0);
}

TEST(Render, FailuresSaySoAndLeaveNoPicture) {
  const struct {
    std::string title;
    std::vector<std::string> words;
    int exit_code;
    std::string out;
    std::string err_starts_with;   // the rest is the system's reason
  } cases[] = {
      {"missing input", {"--render=chart.png", "missing.dat"}, 1, "Error in QEV-position file missing.dat!\n", ""},
      {"unreadable input", {"--render=chart.png", "folder"}, 1, "Error in QEV-position file folder!\n", ""},
      {"picture in a missing folder", {"--render=no-such-folder/chart.png", "IN.DAT"}, 1, "",
       "morvilka: cannot save the picture no-such-folder/chart.png: the folder no-such-folder does not exist; name "
       "a file in a folder that can be written\n"},
      {"picture in a file taken for a folder", {"--render=IN.DAT/chart.png", "IN.DAT"}, 1, "",
       "morvilka: cannot save the picture IN.DAT/chart.png: "},
      {"no input", {"--render=chart.png"}, 255,
       "Error in number of arguments!\nCommand: morvilka --render=FILE.png FINP\n", ""},
      {"two names", {"--render=chart.png", "IN.DAT", "OUT.DAT"}, 255,
       "Error in number of arguments!\nCommand: morvilka --render=FILE.png FINP\n", ""},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    write_whole_file(dir.file("IN.DAT"), sample_codes());
    std::filesystem::create_directory(dir.path() / "folder");
    const RunResult run = run_program(MORVILKA_BINARY, c.words, {.working_dir = dir.path()});
    SCOPED_TRACE(c.title);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.out, c.out);
    EXPECT_TRUE(run.err.starts_with(c.err_starts_with)) << run.err;
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"IN.DAT", "folder"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "folder"));
  }
}

// --screenshot that cannot be written fails the run, after the codes were saved.
TEST(Render, UnwritableScreenshotFailsTheRun) {
  ScratchDir dir;
  const RunResult run = run_program(MORVILKA_BINARY, {"--keys=-", "--screenshot=no-such-folder/shot.png", "OUT.DAT"},
                                    {.stdin_bytes = "4", .working_dir = dir.path()});
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "morvilka: cannot save the picture no-such-folder/shot.png: the folder no-such-folder does not exist; "
            "name a file in a folder that can be written\n");
  EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), "4" + std::string(189, '0'));
}

// A name longer than 19 characters is shown as "..." and its last 11
// characters: the screen is exactly the screen of a file named so, which
// itself is drawn as it stands.
TEST(Render, LongNamesShowTheirEndBehindACutMark) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "positions");
  const std::string long_name = dir.file("positions/a-position-file-with-a-long-name.dat");
  const std::string shown = "...ng-name.dat";
  ASSERT_EQ(shown.size(), 14U);
  const struct {
    std::string name;
    std::string screenshot;
  } runs[] = {{long_name, "long.png"}, {shown, "shown.png"}};
  for (const auto& run_case : runs) {
    write_whole_file((dir.path() / run_case.name).string(), sample_codes());
    const RunResult run = run_program(
        MORVILKA_BINARY, {"--keys=/dev/null", "--screenshot=" + run_case.screenshot, run_case.name, run_case.name},
        {.working_dir = dir.path()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
  }
  const IndexedImage long_screen = read_picture(dir.file("long.png"));
  const IndexedImage shown_screen = read_picture(dir.file("shown.png"));
  ASSERT_EQ(long_screen.pixels.size(), static_cast<std::size_t>(width_px) * height_px);
  EXPECT_TRUE(long_screen.pixels == shown_screen.pixels);
}

// What text cell (column, row), counted from 1, shows: the character whose
// glyph it holds in the console's colours, or '\0' for anything else.
char character_in_cell(const IndexedImage& image, int column, int row) {
  constexpr int cell_w_px = 8;
  constexpr int cell_h_px = 16;
  constexpr int text_colour = 7;
  for (int code = 0; code <= 255; ++code) {
    const Glyph& glyph = glyph_for(static_cast<unsigned char>(code));
    bool same = true;
    for (int dy = 0; dy < cell_h_px && same; ++dy) {
      for (int dx = 0; dx < cell_w_px && same; ++dx) {
        const bool ink = ((glyph.at(static_cast<std::size_t>(dy)) >> (cell_w_px - 1 - dx)) & 1U) != 0;
        same = colour_at(image, (column - 1) * cell_w_px + dx, (row - 1) * cell_h_px + dy) == (ink ? text_colour : 0);
      }
    }
    if (same) return static_cast<char>(code);
  }
  return '\0';
}

// The captions as the user sees them: a name of up to 14 characters ends at
// column 80, one of 15 to 19 goes on at column 1 of the next row, a longer
// one is cut to "..." and its last 11 characters, so that it too ends at
// column 80 and nothing of it shows on the next row. Names are UTF-8; each
// character is drawn with its glyph of the PC character set (code page 437),
// any character that set or the font lacks, and any byte that is not UTF-8,
// as one '?'. Lengths count characters, not bytes. The cells checked are
// those of rows 1 to 3 that the chart leaves free: columns 1 to 20, where a
// wrapped name goes on, and 60 to 80, where the captions start.
TEST(Render, CaptionsFitTheirRowsInThePcCharacterSet) {
  const struct {
    std::string title;
    std::string name;
    std::string row1_from_column_60;
    std::string row2_from_column_1;
  } cases[] = {
      {"14 characters", "ABCDEFGHIJ.dat", "IFile: ABCDEFGHIJ.dat", ""},
      {"15 characters", "ABCDEFGHIJK.dat", "IFile: ABCDEFGHIJK.da", "t"},
      {"19 characters", "ABCDEFGHIJKLMNO.dat", "IFile: ABCDEFGHIJKLMN", "O.dat"},
      {"20 characters", "ABCDEFGHIJKLMNOP.dat", "IFile: ...JKLMNOP.dat", ""},
      {"60 characters", "positions-of-the-second-study-group-subject-0123-left-OD.dat", "IFile: ...left-OD.dat",
       ""},
      {"u with diaeresis", "M\xC3\xBCller_OD.dat", "IFile: M\x81ller_OD.dat", ""},
      {"14 characters in 24 bytes", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4.dat",
       "IFile: \x84\x94\x81\x84\x94\x81\x84\x94\x81\x84.dat", ""},
      {"17 characters in 19 bytes", "M\xC3\xBCller_J\xC3\xBCrgen.dat", "IFile: M\x81ller_J\x81rgen.", "dat"},
      {"26 characters in 28 bytes", "Pr\xC3\xBC" "fung_M\xC3\xBCller_J\xC3\xBC_OD_2.dat", "IFile: ...J\x81_OD_2.dat", ""},
      // Omega and the dark shade are in the set; the euro sign, a CJK
      // character, a byte that starts no UTF-8 character and a character cut short are not.
      {"outside the set", "\xCE\xA9\xE2\x82\xAC\xE6\x97\xA5\xE2\x96\x93\xFF\xC3.dat", "IFile: \xEA??\xB2??.dat", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ScratchDir dir;
    write_whole_file((dir.path() / c.name).string(), sample_codes());
    const RunResult run = run_program(MORVILKA_BINARY, {"--render=c.png", c.name}, {.working_dir = dir.path()});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const IndexedImage chart = read_picture(dir.file("c.png"));
    ASSERT_EQ(chart.pixels.size(), static_cast<std::size_t>(width_px) * height_px);

    // The three rows as they should read, blanks where nothing is written.
    std::string rows[3] = {std::string(80, ' '), std::string(80, ' '), std::string(80, ' ')};
    rows[0].replace(59, c.row1_from_column_60.size(), c.row1_from_column_60);
    rows[1].replace(0, c.row2_from_column_1.size(), c.row2_from_column_1);
    rows[1].replace(59, 12, "OFile: c.png");
    for (int row = 1; row <= 3; ++row) {
      for (int column = 1; column <= 80; ++column) {
        if (column > 20 && column < 60) continue;
        const char wanted = rows[row - 1][static_cast<std::size_t>(column - 1)];
        EXPECT_EQ(character_in_cell(chart, column, row), wanted)
            << "column " << column << ", row " << row << ": wanted code " << int{static_cast<unsigned char>(wanted)};
      }
    }
  }
}

}  // namespace
