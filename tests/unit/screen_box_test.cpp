// The box over the chart in-process, through a backend whose status cannot
// be seen (as the window's in full screen): which input answers what, that
// the box fits both screens however long its text, and that the chart under
// it comes back pixel for pixel; and the editing loop's use of it after
// Ctrl+Q, a table of inputs against the codes and the loop's result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chart_fixture.h"
#include "display/chart.h"
#include "display/screen_box.h"
#include "editor/editing_loop.h"
#include "graphics/graphics.h"
#include "model/shared_state.h"

namespace {

// Inputs in order, then Esc; keeps the screen as each input was asked for,
// and says the status cannot be seen.
class HiddenStatusInputs final : public Backend {
 public:
  explicit HiddenStatusInputs(std::vector<Input> inputs) : inputs_(std::move(inputs)) {}
  Input next_input(const Frame& frame) override {
    shown.emplace_back(frame.pixels.begin(), frame.pixels.end());
    if (next_ == inputs_.size()) return Input::key(esc_key_code);
    return inputs_[next_++];
  }
  [[nodiscard]] bool status_hidden() const override { return true; }

  std::vector<std::vector<std::uint8_t>> shown;   // the screen at each wait

 private:
  std::vector<Input> inputs_;
  std::size_t next_ = 0;
};

// The smallest rectangle that holds every pixel where the two screens differ.
PixelRect changed_area(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after) {
  PixelRect area;
  bool any = false;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    const int x = static_cast<int>(i % Screen::width_px);
    const int y = static_cast<int>(i / Screen::width_px);
    area = any ? area.united_with(PixelRect{x, y, x, y}) : PixelRect{x, y, x, y};
    any = true;
  }
  return area;
}

const ScreenBox two_buttons{"A question",
                            "Some words.\nMore words on a line of their own.",
                            {BoxButton{"Yes (Y)", {'Y', 'y'}}, BoxButton{"No (N, Enter)", {'N', 13}}}};

struct AnswerCase {
  const char* what;
  std::vector<Input> inputs;
  std::optional<std::size_t> button;
  int key_code = 0;
  bool second_code = false;
};

TEST(ScreenBox, AnswersAndGivesTheChartBack) {
  const std::vector<AnswerCase> cases = {
      {"a button's key", {Input::key('y')}, 0},
      {"the other's", {Input::key(13)}, 1},
      {"another key", {Input::key('5')}, std::nullopt, '5'},
      {"Esc", {Input::key(esc_key_code)}, std::nullopt, esc_key_code},
      {"a key of two codes is one key", {Input::key(0), Input::key('Y')}, std::nullopt, 'Y', true},
      {"pointer input beside the buttons, and the status coming into sight, leave it open",
       {Input::pointer_at(PointerKind::left_button, 5, 5), Input::pointer_at(PointerKind::wheel_down, 320, 240),
        Input::status_sight_changed(), Input::key('N')},
       1},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.what);
    prepare_chart_state(480);
    draw_chart();
    const std::vector<std::uint8_t> before = screen_pixels();
    auto backend = std::make_unique<HiddenStatusInputs>(c.inputs);
    HiddenStatusInputs& inputs = *backend;
    screen.backend = std::move(backend);
    const BoxAnswer answer = ask_in_box(two_buttons);
    EXPECT_EQ(answer.button, c.button);
    if (!c.button) {
      EXPECT_EQ(answer.key_code, c.key_code);
      EXPECT_EQ(answer.second_code, c.second_code);
    }
    ASSERT_FALSE(inputs.shown.empty());
    EXPECT_FALSE(changed_area(before, inputs.shown.front()).empty()) << "no box was shown";
    EXPECT_TRUE(same_pixels(before, screen_pixels()));
    screen.backend.reset();
    release_shared_state();
  }
}

// A text far longer than a screen, and a word longer than a line: the box
// stays on the screen, 8 pixels from its edges, on both screens; a left
// press on a button that the layout put on a row of its own presses it.
TEST(ScreenBox, FitsTheScreenHoweverLongItsText) {
  std::string long_text;
  for (int line = 0; line < 60; ++line) long_text += "line " + std::to_string(line) + " of a long text\n";
  long_text += std::string(200, 'x');
  const ScreenBox box{"A long message", long_text,
                      {BoxButton{std::string(50, 'a'), {'a'}}, BoxButton{std::string(50, 'b'), {'b'}}}};
  for (const int height_px : {480, 350}) {
    SCOPED_TRACE(height_px);
    prepare_chart_state(height_px);
    draw_chart();
    const std::vector<std::uint8_t> before = screen_pixels();
    // The second button's row is the last: the bottom rows of the box, above its margin.
    auto backend = std::make_unique<HiddenStatusInputs>(std::vector<Input>{Input::key('q')});
    HiddenStatusInputs& inputs = *backend;
    screen.backend = std::move(backend);
    ask_in_box(box);
    const PixelRect area = changed_area(before, inputs.shown.front());
    EXPECT_GE(area.left_px, 8);
    EXPECT_GE(area.top_px, 8);
    EXPECT_LE(area.right_px, Screen::width_px - 1 - 8);
    EXPECT_LE(area.bottom_px, height_px - 1 - 8);
    const int second_button_y = area.bottom_px - 8 - 10;
    screen.backend = std::make_unique<HiddenStatusInputs>(
        std::vector<Input>{Input::pointer_at(PointerKind::left_button, Screen::width_px / 2, second_button_y)});
    EXPECT_EQ(ask_in_box(box).button, 1U);
    EXPECT_TRUE(same_pixels(before, screen_pixels()));
    screen.backend.reset();
    release_shared_state();
  }
}

// The editing loop where the status cannot be seen: after Ctrl+Q (17) the
// box answers, and what closed it does nothing else.
struct LeaveCase {
  const char* what;
  std::string keys;
  std::int16_t result;
  std::string codes_start;   // the first codes after the session
};

TEST(ScreenBox, TheEditingLoopAsksAfterCtrlQ) {
  const std::vector<LeaveCase> cases = {
      {"Ctrl+Q again leaves", "3\x11\x11", editing_leaves_unsaved, "3"},
      {"so does Y", "3\x11y", editing_leaves_unsaved, "3"},
      {"N goes on editing", "3\x11n4", editing_saves, "34"},
      {"another key closes the box and sets nothing", "\x11" "5" "6", editing_saves, "6"},
      {"Esc saves, as always", "2\x11\x1b" "5", editing_saves, "2"},
      {"an arrow (0, 72) closes it and does not move", std::string("\x11\0\x48" "1", 4), editing_saves, "1"},
  };
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    prepare_chart_state(480);
    draw_chart();
    screen.backend = std::make_unique<HiddenStatusInputs>(key_inputs(c.keys));
    EXPECT_EQ(editing_loop(), c.result);
    std::string codes;
    for (std::size_t record = 0; record < c.codes_start.size(); ++record) {
      codes += static_cast<char>('0' + rec[record]);
    }
    EXPECT_EQ(codes, c.codes_start);
    screen.backend.reset();
    release_shared_state();
  }
}

}  // namespace
