// --render through the built program: the PNG it writes is the chart the
// editor starts with, it writes no position file, and when the input or the
// picture fails it says so and leaves no picture behind.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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
      {"unwritable picture", {"--render=no-such-folder/chart.png", "IN.DAT"}, 1, "",
       "morvilka: cannot save the screenshot no-such-folder/chart.png: "},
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
  EXPECT_TRUE(run.err.starts_with("morvilka: cannot save the screenshot no-such-folder/shot.png: ")) << run.err;
  EXPECT_TRUE(run.err.ends_with("; name a file in a folder that can be written\n")) << run.err;
  EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), "4" + std::string(189, '0'));
}

// A name longer than 19 characters is shown as "..." and its last 16
// characters: the screen is exactly the screen of a file named so, which
// itself is drawn as it stands.
TEST(Render, LongNamesShowTheirEndBehindACutMark) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "positions");
  const std::string long_name = dir.file("positions/a-position-file-with-a-long-name.dat");
  const std::string shown = "...-a-long-name.dat";
  ASSERT_EQ(shown.size(), 19U);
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

}  // namespace
