// Whole start screens compared, pixel for pixel and with no tolerance, with
// the pictures in tests/data/golden. A screen that differs, or has no picture yet,
// is written next to the pictures as NAME-ACTUAL.png (ignored by git) for a
// developer to look at and, if it is right, copy over the golden one; the
// suite removes the ones an earlier run left before it starts. How the
// pictures are made: tests/data/README.md.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chart_fixture.h"
#include "display/chart.h"
#include "display/position_markers.h"
#include "graphics/graphics.h"
#include "image/png_image.h"
#include "png_reading.h"
#include "model/shared_state.h"

namespace {

struct StartScreen {
  const char* name;
  const char* input_name;
  const char* output_name;
  std::vector<std::pair<int, int>> codes;   // record, type code; the others keep 0
};

// The start screen of a run: the stages in the run's order, then the first
// pass of the editing loop, which highlights record 0 and shows its status.
void draw_start_screen(const StartScreen& start) {
  prepare_chart_state();
  ifile = start.input_name;
  ofile = start.output_name;
  for (const auto& [record, code] : start.codes) {
    rec[static_cast<std::size_t>(record)] = static_cast<std::int16_t>(code);
  }
  draw_chart();
  draw_marker(0, 15);
  gotoxy(1, 1);
  gprintf("RNr.: %3d\n", 0);
  gprintf("Type: %3d\n", rec[0]);
}

std::filesystem::path golden_dir() { return std::filesystem::path(MORVILKA_SOURCE_DIR) / "tests" / "data" / "golden"; }

// Writes the screen as NAME-ACTUAL.png and returns where, or why it could not.
std::string write_actual(const std::string& name) {
  const std::string path = (golden_dir() / (name + "-ACTUAL.png")).string();
  const IndexedImage image{Screen::width_px, screen.height_px, screen.pixels};
  std::string error;
  if (!write_indexed_png(path, image, error)) return "could not write " + path + ": " + error;
  return "the screen is in " + path;
}

testing::AssertionResult screen_matches_golden(const std::string& name) {
  const std::string golden_path = (golden_dir() / (name + ".png")).string();
  std::string error;
  const std::optional<IndexedImage> golden = read_indexed_png(golden_path, error);
  if (!golden) {
    return testing::AssertionFailure() << "no golden picture " << golden_path << " (" << error << "); "
                                       << write_actual(name) << ": look at it and copy it there if it is right";
  }
  if (golden->width_px != Screen::width_px || golden->height_px != screen.height_px) {
    return testing::AssertionFailure() << golden_path << " is " << golden->width_px << "x" << golden->height_px
                                       << ", the screen " << Screen::width_px << "x" << screen.height_px << "; "
                                       << write_actual(name);
  }
  const testing::AssertionResult same = same_pixels(golden->pixels, screen.pixels);
  if (!same) return testing::AssertionFailure() << golden_path << ": " << same.message() << "; " << write_actual(name);
  std::filesystem::remove(golden_dir() / (name + "-ACTUAL.png"));
  return testing::AssertionSuccess();
}

class GoldenScreen : public ChartState {
 protected:
  static void SetUpTestSuite() {
    for (const auto& entry : std::filesystem::directory_iterator(golden_dir())) {
      if (entry.path().filename().string().ends_with("-ACTUAL.png")) std::filesystem::remove(entry.path());
    }
  }
};

TEST_F(GoldenScreen, StartScreens) {
  const std::vector<StartScreen> screens = {
      {"start_new", "new", "OUT.DAT", {}},
      {"start_all_types", "ALL.DAT", "ALL.OUT",
       {// The highlighted record, and the pair that overlaps.
        {0, 4}, {1, 1}, {181, 2},
        // Over the scale labels.
        {105, 3}, {177, 5},
        // The touching ring around the centre.
        {8, 1}, {21, 2}, {34, 3}, {54, 4}, {67, 5}, {80, 6}, {116, 1}, {129, 2}, {149, 3}, {162, 4}, {175, 5},
        // On the grid, and the other overlapping pairs.
        {23, 6}, {93, 6}, {164, 2}, {189, 3}, {102, 1}, {40, 5}, {47, 6}, {86, 3}, {94, 4}, {135, 1}, {142, 2},
        // Codes no type has.
        {7, 7}, {20, -38}, {46, -49}, {92, 17}, {148, -16}}},
  };
  for (const StartScreen& start : screens) {
    SCOPED_TRACE(start.name);
    draw_start_screen(start);
    EXPECT_TRUE(screen_matches_golden(start.name));
  }
}

}  // namespace
