// The changed rectangles that each frame carries, checked through the real
// editing loop: every pixel that differs from the frame before lies in one of
// them, they lie on the screen, and there are few and small ones per key.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "chart_fixture.h"
#include "display/chart.h"
#include "editor/editing_loop.h"
#include "graphics/graphics.h"
#include "model/shared_state.h"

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

}  // namespace
