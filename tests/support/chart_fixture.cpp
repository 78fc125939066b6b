// Shared state for in-process stage tests, and pixel and cell read-back.
#include "chart_fixture.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "display/chart.h"
#include "editor/editing_loop.h"
#include "graphics/graphics.h"
#include "model/position_table.h"
#include "model/screen_projection.h"
#include "model/shared_state.h"

// Brings the global chart state to a known start, runs editing sessions on scripted inputs and
// reads pixels or text cells back from the global screen. Releasing first lets a second call start
// over, and a failed allocation returns before the layout is filled. The offsets come last because
// they are computed for the screen just reset. edit_in_process goes through the same preparation
// and copies its results out before it releases the state; the pixel helpers read whatever the
// screen holds at that moment.
void prepare_chart_state(int height_px) {
  release_shared_state();
  ASSERT_TRUE(allocate_shared_state());
  fill_position_layout();
  ScreenSettings settings;
  settings.display = DisplayKind::headless;
  settings.height_px = height_px;
  reset_screen(settings);
  compute_screen_offsets();
}

void ChartState::SetUp() { prepare_chart_state(); }

void ChartState::TearDown() { release_shared_state(); }

namespace {

// Inputs in order, then Esc.
class ScriptedInputs final : public Backend {
 public:
  explicit ScriptedInputs(std::vector<Input> inputs) : inputs_(std::move(inputs)) {}
  Input next_input(const Frame& /*frame*/) override {
    // next_ stays at the end once the script is used up, so each later request gets Esc again; an
    // empty script gives Esc at once.
    if (next_ == inputs_.size()) return Input::key(esc_key_code);
    return inputs_[next_++];
  }

 private:
  std::vector<Input> inputs_;
  std::size_t next_ = 0;
};

}  // namespace

EditOutcome edit_in_process(const std::vector<Input>& inputs, int height_px,
                            const std::vector<std::int16_t>& start_codes) {
  prepare_chart_state(height_px);
  // Replaces only as many codes as were passed; the rest keep the 0 from the allocation. The copy
  // checks no length, so start_codes may hold at most position_count entries. It comes before
  // draw_chart so that the chart is drawn from these codes.
  std::copy(start_codes.begin(), start_codes.end(), rec.get());
  draw_chart();
  screen.backend = std::make_unique<ScriptedInputs>(inputs);
  EditOutcome outcome;
  outcome.result = editing_loop();
  screen.backend.reset();
  outcome.pixels = screen_pixels();
  // Copied while rec is still allocated; release_shared_state has to stay after this line.
  outcome.codes.assign(rec.get(), rec.get() + position_count);
  outcome.current_record = editing.current_record;
  release_shared_state();
  return outcome;
}

std::vector<Input> key_inputs(const std::string& codes) {
  std::vector<Input> inputs;
  // The cast keeps bytes from 0x80 up positive where char is signed: 0x89 becomes key 137, not
  // -119.
  for (const char code : codes) inputs.push_back(Input::key(static_cast<unsigned char>(code)));
  return inputs;
}

int pixel(int x, int y) { return screen.at(x, y); }

int lit_pixels_in_cell(int column, int row) {
  int lit = 0;
  // Cells count from 1 and pixels from 0: column 2, row 3 covers x 8 to 15 and y 32 to 47.
  for (int y = (row - 1) * 16; y < row * 16; ++y) {
    for (int x = (column - 1) * 8; x < column * 8; ++x) lit += screen.at(x, y) != 0 ? 1 : 0;
  }
  return lit;
}

std::vector<std::uint8_t> screen_pixels() { return screen.pixels; }

std::vector<std::uint8_t> cell_pixels(int column, int row) {
  std::vector<std::uint8_t> cell;
  cell.reserve(static_cast<std::size_t>(Screen::cell_w_px) * Screen::cell_h_px);
  for (int y = (row - 1) * Screen::cell_h_px; y < row * Screen::cell_h_px; ++y) {
    for (int x = (column - 1) * Screen::cell_w_px; x < column * Screen::cell_w_px; ++x) cell.push_back(screen.at(x, y));
  }
  return cell;
}

namespace {

// The cells gprintf draws for `text` from column 1 of row 1 of a fresh screen.
std::vector<std::vector<std::uint8_t>> cells_drawn_alone(const std::string& text) {
  // gprintf draws on the one global screen, so the pixels, cursor and colours under test are put
  // aside here and put back once the reference cells are copied.
  const std::vector<std::uint8_t> kept_pixels = screen.pixels;
  const int kept_column = screen.cursor_column;
  const int kept_row = screen.cursor_row;
  const int kept_draw_colour = screen.draw_colour;
  const int kept_fill_colour = screen.fill_colour;
  reset_screen(screen.settings);
  gprintf("%s", text.c_str());
  std::vector<std::vector<std::uint8_t>> cells;
  for (int column = 1; column <= static_cast<int>(text.size()); ++column) cells.push_back(cell_pixels(column, 1));
  screen.pixels = kept_pixels;
  screen.cursor_column = kept_column;
  screen.cursor_row = kept_row;
  screen.draw_colour = kept_draw_colour;
  screen.fill_colour = kept_fill_colour;
  return cells;
}

}  // namespace

// Compares cell by cell and reports the first that differs; an empty text succeeds.
testing::AssertionResult cells_show(int column, int row, const std::string& text) {
  const std::vector<std::vector<std::uint8_t>> expected = cells_drawn_alone(text);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int at_column = column + static_cast<int>(i);
    if (cell_pixels(at_column, row) != expected[i]) {
      return testing::AssertionFailure() << "cell (" << at_column << ", " << row << ") does not show '" << text[i]
                                         << "' of \"" << text << "\"";
    }
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult same_pixels(const std::vector<std::uint8_t>& expected,
                                     const std::vector<std::uint8_t>& actual) {
  // Has to come before std::mismatch, which reads as many pixels from actual as expected holds.
  if (expected.size() != actual.size()) {
    return testing::AssertionFailure() << "sizes differ: " << expected.size() << " and " << actual.size();
  }
  const auto first = std::mismatch(expected.begin(), expected.end(), actual.begin());
  if (first.first == expected.end()) return testing::AssertionSuccess();
  std::size_t differing = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) differing += expected[i] != actual[i] ? 1U : 0U;
  // Pixels lie row by row, so index width_px + 5 is reported as (5, 1).
  const auto index = static_cast<std::size_t>(first.first - expected.begin());
  return testing::AssertionFailure() << differing << " pixels differ; the first at (" << index % Screen::width_px
                                     << ", " << index / Screen::width_px << "): " << int{*first.first} << " expected, "
                                     << int{*first.second} << " found";
}
