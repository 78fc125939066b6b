// Pointer input in the editing loop, in-process: each row of the table gives
// the loop pointer input (and keys) through a scripted backend, and the keys
// that must leave exactly the same screen and codes behind.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "chart_fixture.h"
#include "graphics/graphics.h"

namespace {

using Outcome = EditOutcome;

Outcome edit(const std::vector<Input>& inputs, int height_px) { return edit_in_process(inputs, height_px); }

std::vector<Input> keys(const std::string& codes) { return key_inputs(codes); }

Input left(int x, int y) { return Input::pointer_at(PointerKind::left_button, x, y); }

std::vector<Input> then(std::vector<Input> first, const std::vector<Input>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

struct Case {
  const char* name;
  std::vector<Input> inputs;
  std::string same_as_keys;
  int height_px = 480;
};

// Points (640x480): record 0 (427, 239), 1 (347, 236), 181 (347, 241), 189
// (552, 259). Records 1 and 181 overlap: rows 238 and 239 lie in both squares.
// Legend rows: "N =" in text row 23 + N, pixel rows 352 + 16 N to 367 + 16 N,
// samples up to x 38. At 640x350 the squares of records 0 (397, 174) and 184
// (391, 180) overlap, and (394, 177) is as far from both points.
const std::vector<Case> cases = {
    {"marker of the next record", {left(347, 236)}, "+"},
    {"corner of a marker", {left(550, 262)}, "-"},
    {"overlap, nearer the first point", {left(347, 238)}, "+"},
    {"overlap, nearer the second point", then(keys("----------"), {left(347, 239)}), "----------+"},
    {"second of a pair on its own point", then(keys("----------"), {left(347, 241)}), "----------+"},
    {"equally near two points: the lower record", then(keys("+"), {left(394, 177)}), "+-", 350},
    {"current marker changes nothing", then({left(427, 239), left(424, 236)}, keys("3")), "3"},
    {"marker, then a digit sets it", then({left(347, 236)}, keys("5")), "+5"},
    {"legend row 0 at the left edge", {left(0, 352)}, "0"},
    {"legend row 1", {left(10, 372)}, "1"},
    {"legend row 6 at the sample's right edge", {left(38, 463)}, "6"},
    {"legend rows, one after the other", {left(20, 400), left(5, 420), left(30, 440)}, "345"},
    {"right of the legend sample", {left(39, 375)}, ""},
    {"above the legend text", {left(10, 351)}, ""},
    {"the word Legend", {left(10, 345)}, ""},
    {"empty space", {left(5, 100), left(600, 400)}, ""},
    {"status lines", {left(8, 8)}, ""},
    {"other button on a marker", {Input::pointer_at(PointerKind::other_button, 347, 236)}, ""},
    {"other button on a legend row", {Input::pointer_at(PointerKind::other_button, 10, 372)}, ""},
    {"wheel down", {Input::pointer_at(PointerKind::wheel_down, 0, 0)}, "+"},
    {"wheel up", {Input::pointer_at(PointerKind::wheel_up, 300, 300)}, "-"},
    {"wheel notches, wherever the pointer is",
     {Input::pointer_at(PointerKind::wheel_down, 10, 372), Input::pointer_at(PointerKind::wheel_down, 347, 236),
      Input::pointer_at(PointerKind::wheel_up, 0, 0)},
     "++-"},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PointerInput : public testing::TestWithParam<Case> {};

TEST_P(PointerInput, LeavesWhatItsKeysLeave) {
  const Case& c = GetParam();
  const Outcome pointed = edit(c.inputs, c.height_px);
  const Outcome keyed = edit(keys(c.same_as_keys), c.height_px);
  EXPECT_EQ(pointed.codes, keyed.codes);
  EXPECT_TRUE(same_pixels(keyed.pixels, pointed.pixels));
}

INSTANTIATE_TEST_SUITE_P(Table, PointerInput, testing::ValuesIn(cases), [](const auto& test_info) {
  std::string name;
  for (const char c : std::string(test_info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  return name;
});

// A click moves like a key: the left position's outline turns black and the
// clicked one's white, and no other pixel but the status lines changes.
TEST(PointerInputAlone, ClickTouchesOnlyTheTwoMarkersAndTheStatusLines) {
  const Outcome before = edit({}, 480);
  const Outcome after = edit({left(307, 111)}, 480);   // record 50
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const auto i = static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x);
      const bool in_status = x < 72 && y < 32;
      const bool on_record_0 = (x == 424 || x == 430 || y == 236 || y == 242) && x >= 424 && x <= 430 && y >= 236 && y <= 242;
      const bool on_record_50 = (x == 304 || x == 310 || y == 108 || y == 114) && x >= 304 && x <= 310 && y >= 108 && y <= 114;
      if (on_record_0) {
        EXPECT_EQ(after.pixels[i], 0) << x << "," << y;
      } else if (on_record_50) {
        EXPECT_EQ(after.pixels[i], 15) << x << "," << y;
      } else if (!in_status) {
        ASSERT_EQ(after.pixels[i], before.pixels[i]) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(after.codes, before.codes);
}

}  // namespace
