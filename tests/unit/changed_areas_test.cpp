// The changed rectangles that each frame carries, checked through the real
// editing loop: every pixel that differs from the frame before lies in one of
// them, they lie on the screen, and there are few and small ones per key.
// Then the pieces that the loop never marks, on a Screen of their own: many
// in one frame, pieces next to each other or apart, and off the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <tuple>
#include <vector>

#include "chart_fixture.h"
#include "display/chart.h"
#include "editor/editing_loop.h"
#include "graphics/graphics.h"
#include "model/shared_state.h"

// Found by GoogleTest next to PixelRect, for readable failures.
static void PrintTo(const PixelRect& rect, std::ostream* out) {
  *out << "{" << rect.left_px << ", " << rect.top_px << ", " << rect.right_px << ", " << rect.bottom_px << "}";
}

namespace {

// Random keys and pointer input; at each frame, compares the screen with the
// copy this backend made of the frame before.
class CheckingBackend final : public Backend {
 public:
  explicit CheckingBackend(int inputs) : inputs_left_(inputs) {}

  Input next_input(const Frame& frame) override {
    check(frame);
    if (inputs_left_-- <= 0) return Input::key(esc_key_code);
    std::uniform_int_distribution<int> pick(0, 11);
    const int choice = pick(random_);
    if (choice < 9) return Input::key("0123456+-"[choice]);
    std::uniform_int_distribution<int> x_px(0, 639);
    std::uniform_int_distribution<int> y_px(0, 479);
    const PointerKind kinds[] = {PointerKind::left_button, PointerKind::wheel_down, PointerKind::wheel_up};
    return Input::pointer_at(kinds[choice - 9], x_px(random_), y_px(random_));
  }

  std::size_t frames = 0;
  std::size_t most_rects = 0;
  std::size_t most_changed_px = 0;   // in the rectangles of one frame after the first

 private:
  void check(const Frame& frame) {
    ASSERT_EQ(frame.pixels.size(), static_cast<std::size_t>(frame.width_px) * static_cast<std::size_t>(frame.height_px));
    std::size_t changed_px = 0;
    for (const PixelRect& rect : frame.changed) {
      ASSERT_FALSE(rect.empty());
      ASSERT_GE(rect.left_px, 0);
      ASSERT_GE(rect.top_px, 0);
      ASSERT_LT(rect.right_px, frame.width_px);
      ASSERT_LT(rect.bottom_px, frame.height_px);
      changed_px += static_cast<std::size_t>(rect.right_px - rect.left_px + 1) *
                    static_cast<std::size_t>(rect.bottom_px - rect.top_px + 1);
    }
    most_rects = std::max(most_rects, frame.changed.size());
    if (!shown_.empty()) {
      most_changed_px = std::max(most_changed_px, changed_px);
      for (int y = 0; y < frame.height_px; ++y) {
        for (int x = 0; x < frame.width_px; ++x) {
          const auto i = static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width_px) + static_cast<std::size_t>(x);
          if (frame.pixels[i] == shown_[i]) continue;
          bool inside = false;
          for (const PixelRect& rect : frame.changed) {
            inside = inside || (x >= rect.left_px && x <= rect.right_px && y >= rect.top_px && y <= rect.bottom_px);
          }
          ASSERT_TRUE(inside) << "pixel (" << x << ", " << y << ") changed outside the frame's rectangles, frame "
                              << frames;
        }
      }
    }
    shown_.assign(frame.pixels.begin(), frame.pixels.end());
    ++frames;
  }

  int inputs_left_ = 0;
  std::mt19937 random_{14};
  std::vector<std::uint8_t> shown_;
};

using ChangedAreas = ChartState;

TEST_F(ChangedAreas, CoverEveryChangedPixelAndLittleElse) {
  draw_chart();
  auto backend = std::make_unique<CheckingBackend>(3000);
  CheckingBackend& checking = *backend;
  screen.backend = std::move(backend);
  editing_loop();
  EXPECT_EQ(checking.frames, 3001U);
  EXPECT_LE(checking.most_rects, Screen::max_changed_rects);
  // The status lines (72x32) and two 7x7 squares, or four for a pair of overlapping ones.
  EXPECT_LE(checking.most_changed_px, 72U * 32U + 4U * 49U);
  screen.backend.reset();
}

struct PiecesCase {
  const char* name;
  std::vector<PixelRect> pieces;     // marked in this order
  std::vector<PixelRect> expected;   // the frame's rectangles, in any order
};

// Eight single pixels far apart: as many as a frame keeps unmerged.
std::vector<PixelRect> eight_apart() {
  std::vector<PixelRect> pieces;
  pieces.reserve(8);
  for (int i = 0; i < 8; ++i) pieces.push_back({60 * i + 10, 100, 60 * i + 10, 100});
  return pieces;
}

std::vector<PixelRect> with(std::vector<PixelRect> rects, const std::vector<PixelRect>& more) {
  rects.insert(rects.end(), more.begin(), more.end());
  return rects;
}

std::vector<PixelRect> sorted(std::vector<PixelRect> rects) {
  std::sort(rects.begin(), rects.end(), [](const PixelRect& a, const PixelRect& b) {
    return std::tie(a.top_px, a.left_px, a.bottom_px, a.right_px) <
           std::tie(b.top_px, b.left_px, b.bottom_px, b.right_px);
  });
  return rects;
}

TEST(ChangedPieces, AreKeptMergedAndCutToTheScreenAsTheyLie) {
  const PixelRect square{10, 10, 19, 19};
  std::vector<PixelRect> eight_merged_with_a_near_one = eight_apart();
  eight_merged_with_a_near_one.back().right_px = 433;
  const std::vector<PiecesCase> cases = {
      {"eight apart", eight_apart(), eight_apart()},
      // The ninth is 3 pixels from the eighth and merges with it, the pair
      // whose union adds least, though the loop finds it last.
      {"nine apart", with(eight_apart(), {{433, 100, 433, 100}}), eight_merged_with_a_near_one},
      {"adjoining on the right", {square, {20, 12, 25, 14}}, {{10, 10, 25, 19}}},
      {"adjoining on the left", {square, {4, 12, 9, 14}}, {{4, 10, 19, 19}}},
      {"adjoining below", {square, {12, 20, 14, 25}}, {{10, 10, 19, 25}}},
      {"adjoining above", {square, {12, 4, 14, 9}}, {{10, 4, 19, 19}}},
      {"adjoining at a corner", {square, {20, 20, 22, 22}}, {{10, 10, 22, 22}}},
      {"one pixel apart on the right", {square, {21, 12, 25, 14}}, {square, {21, 12, 25, 14}}},
      {"one pixel apart on the left", {square, {4, 12, 8, 14}}, {square, {4, 12, 8, 14}}},
      {"one pixel apart below", {square, {12, 21, 14, 25}}, {square, {12, 21, 14, 25}}},
      {"one pixel apart above", {square, {12, 4, 14, 8}}, {square, {12, 4, 14, 8}}},
      {"inside an earlier one", {square, {100, 100, 110, 110}, {12, 12, 14, 14}}, {square, {100, 100, 110, 110}}},
      // The last grows over the gap to the first.
      {"the last grown into an earlier one", {square, {30, 10, 39, 19}, {20, 15, 29, 15}}, {{10, 10, 39, 19}}},
      // Neither the first nor the third touches the second, but the union of
      // the first and the third covers it.
      {"a union that covers an earlier one", {{0, 0, 9, 9}, {12, 0, 19, 7}, {10, 10, 19, 19}}, {{0, 0, 19, 19}}},
      {"past the top left corner", {{-5, -7, 3, 2}}, {{0, 0, 3, 2}}},
      {"past the bottom right corner", {{630, 470, 700, 500}}, {{630, 470, 639, 479}}},
      {"wholly off the screen",
       {{-10, 50, -1, 60}, {50, -10, 60, -1}, {640, 50, 650, 60}, {50, 480, 60, 490}, {100, 100, 100, 100}},
       {{100, 100, 100, 100}}},
  };
  for (const PiecesCase& c : cases) {
    SCOPED_TRACE(c.name);
    Screen pieces_screen;
    for (const PixelRect& piece : c.pieces) {
      pieces_screen.mark_dirty(piece.left_px, piece.top_px, piece.right_px, piece.bottom_px);
    }
    const Frame frame = pieces_screen.take_frame();
    EXPECT_EQ(sorted({frame.changed.begin(), frame.changed.end()}), sorted(c.expected));
    EXPECT_TRUE(pieces_screen.take_frame().changed.empty());
  }
}

}  // namespace
