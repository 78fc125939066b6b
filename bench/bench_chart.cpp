// Shared state and screen set-up for the chart benchmarks; see bench_chart.h.
#include "bench_chart.h"

#include <cstdlib>

#include "backend/backend.h"
#include "graphics/graphics.h"
#include "model/position_table.h"
#include "model/screen_projection.h"
#include "model/shared_state.h"

// Builds the state a benchmark starts from and replays buffered keys to the editing loop, tallying
// the frames it receives; a failed allocation aborts before the layout is filled.
void prepare_new_chart(const std::string& output_name) {
  ifile = "new";
  ofile = output_name;
  if (!allocate_shared_state()) std::abort();
  fill_position_layout();
  ScreenSettings settings;
  settings.display = DisplayKind::headless;
  reset_screen(settings);
  compute_screen_offsets();
}

// Edges are inclusive, hence the + 1: left 0 to right 6 is 7 pixels. The Esc call counts as a
// frame too, and rewind() keeps both totals.
Input BufferedKeys::next_input(const Frame& frame) {
  ++frames_taken_;
  for (const PixelRect& rect : frame.changed) {
    dirty_px_ += static_cast<std::size_t>(rect.right_px - rect.left_px + 1) *
                 static_cast<std::size_t>(rect.bottom_px - rect.top_px + 1);
  }
  if (next_ == codes_.size()) return Input::key(esc_key_code);
  return Input::key(codes_[next_++]);
}
