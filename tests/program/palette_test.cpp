// --palette through the built program: the default keeps the PNG files byte
// for byte, the colorblind palette changes only the colours of the pictures
// (never their colour numbers) and keeps its colours apart by the measure of
// tools/palette_contrast.py.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image/palette.h"
#include "image/png_image.h"
#include "png_reading.h"
#include "test_support.h"

namespace {

const std::filesystem::path source_dir = MORVILKA_SOURCE_DIR;

// Every type 0..6, so that every compared colour is on the chart.
std::string every_type() {
  std::string codes;
  while (codes.size() < 190) codes += "0123456"[codes.size() % 7];
  return codes;
}

TEST(Palette, DefaultAndVgaKeepTheScreenshotByteForByte) {
  for (const std::vector<std::string>& palette_words :
       {std::vector<std::string>{}, std::vector<std::string>{"--palette=vga"}}) {
    ScratchDir dir;
    std::vector<std::string> args = {"--keys=/dev/null", "--screenshot=new.png", "OUT.DAT"};
    args.insert(args.begin(), palette_words.begin(), palette_words.end());
    const RunResult run = run_program(MORVILKA_BINARY, args, {.working_dir = dir.path()});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(read_whole_file(dir.file("new.png")),
              read_whole_file((source_dir / "tests" / "data" / "golden" / "start_new.png").string()))
        << (palette_words.empty() ? "default" : palette_words[0]);
  }
}

TEST(Palette, ColorblindRenderKeepsColourNumbersAndMeetsItsFigure) {
  // Both pictures have the same name, which the "OFile:" caption shows.
  ScratchDir vga_dir;
  ScratchDir dir;
  write_whole_file(vga_dir.file("IN.DAT"), every_type());
  write_whole_file(dir.file("IN.DAT"), every_type());
  const RunResult vga = run_program(MORVILKA_BINARY, {"--render=chart.png", "IN.DAT"}, {.working_dir = vga_dir.path()});
  const RunResult colorblind = run_program(MORVILKA_BINARY, {"--palette=colorblind", "--render=chart.png", "IN.DAT"},
                                           {.working_dir = dir.path()});
  ASSERT_EQ(vga.exit_code, 0) << vga.out;
  ASSERT_EQ(colorblind.exit_code, 0) << colorblind.out;

  std::string error;
  const std::optional<IndexedImage> vga_image = read_indexed_png(vga_dir.file("chart.png"), error);
  ASSERT_TRUE(vga_image) << error;
  const std::optional<IndexedImage> colorblind_image = read_indexed_png(dir.file("chart.png"), error, colorblind_palette);
  ASSERT_TRUE(colorblind_image) << error;
  EXPECT_TRUE(colorblind_image->pixels == vga_image->pixels);
  // Read as VGA colours, the picture fails at its first pixel of a changed colour.
  EXPECT_FALSE(read_indexed_png(dir.file("chart.png"), error));

  const std::string tool = (source_dir / "tools" / "palette_contrast.py").string();
  const RunResult measured = run_program(MORVILKA_PYTHON, {tool, "--at-least", "30", dir.file("chart.png")});
  EXPECT_EQ(measured.exit_code, 0) << measured.out << measured.err;
  EXPECT_NE(measured.out.find("\nminimum        3"), std::string::npos) << measured.out;
  // The same tool gives the VGA colours their known, poor figure.
  const RunResult vga_measured = run_program(MORVILKA_PYTHON, {tool, "--at-least", "30", vga_dir.file("chart.png")});
  EXPECT_EQ(vga_measured.exit_code, 1) << vga_measured.out;
  EXPECT_NE(vga_measured.out.find("\nminimum         9.6\n"), std::string::npos) << vga_measured.out;
}

TEST(Palette, UnknownNameIsRefused) {
  for (const std::string value : {"", "sepia", "VGA"}) {
    ScratchDir dir;
    const std::string word = "--palette=" + value;
    const RunResult run = run_program(MORVILKA_BINARY, {word, "--keys=/dev/null", "OUT.DAT"}, {.working_dir = dir.path()});
    EXPECT_EQ(run.exit_code, 255) << word;
    EXPECT_EQ(run.out, "") << word;
    EXPECT_EQ(run.err, "morvilka: " + word + " is not a palette: use --palette=vga or --palette=colorblind\n") << word;
    EXPECT_TRUE(list_dir(dir.path()).empty()) << word;
  }
}

}  // namespace
