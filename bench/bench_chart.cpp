// Shared state and screen set-up for the chart benchmarks; see bench_chart.h.
#include "bench_chart.h"

#include <memory>

#include "display/graphics.h"
#include "model/shared_state.h"
#include "model/stages.h"

namespace {

constexpr int esc_code = 27;

}  // namespace

void prepare_new_chart(const std::string& output_name) {
  ifile = "new";
  ofile = output_name;
  pos = std::make_unique<std::unique_ptr<PositionRecord>[]>(position_count);
  for (int record = 0; record < position_count; ++record) {
    pos[static_cast<std::size_t>(record)] = std::make_unique<PositionRecord>();
  }
  rec = std::make_unique<std::int16_t[]>(position_count);
  fill_position_layout();
  ScreenSettings settings;
  settings.display = DisplayKind::headless;
  reset_screen(settings);
  compute_screen_offsets();
}

void draw_whole_chart() {
  draw_labels_and_legend();
  draw_reference_grid();
  draw_all_markers();
}

int BufferedKeys::next_key_code(const Frame& frame) {
  ++frames_taken_;
  if (frame.dirty_right_px >= frame.dirty_left_px && frame.dirty_bottom_px >= frame.dirty_top_px) {
    dirty_px_ += static_cast<std::size_t>(frame.dirty_right_px - frame.dirty_left_px + 1) *
                 static_cast<std::size_t>(frame.dirty_bottom_px - frame.dirty_top_px + 1);
  }
  if (next_ == codes_.size()) return esc_code;
  return codes_[next_++];
}
