// Any key bytes fed to the editing loop on the headless screen: it must end,
// leave every code in 0..6, never touch memory off the screen (the sanitizers
// watch that) and, at every key, show exactly one complete white outline:
// the current position's, so the current position is always one of the 190.
#include <cstdlib>
#include <span>

#include "backend/backend.h"
#include "display/chart.h"
#include "display/position_markers.h"
#include "editor/editing_loop.h"
#include "fuzz_support.h"
#include "graphics/graphics.h"
#include "model/screen_projection.h"
#include "model/shared_state.h"

namespace {

bool has_white_outline(int record) {
  const auto record_number = static_cast<std::int16_t>(record);
  const projection::Pixel point = projection::point_of(record_number);
  const projection::Pixel top_left = {point.x - 3, point.y - 3};
  for (int d = 0; d <= 6; ++d) {
    if (screen.at(top_left.x + d, top_left.y) != 15 || screen.at(top_left.x + d, top_left.y + 6) != 15 ||
        screen.at(top_left.x, top_left.y + d) != 15 || screen.at(top_left.x + 6, top_left.y + d) != 15) {
      return false;
    }
  }
  return true;
}

// A backend that hands out the fuzzer's bytes and then Esc, and checks the
// screen at every key.
class ScriptBackend final : public Backend {
 public:
  explicit ScriptBackend(std::span<const std::uint8_t> keys) : keys_(keys) {}

  Input next_input(const Frame& frame) override {
    if (frame.pixels.size() != static_cast<std::size_t>(frame.width_px) * static_cast<std::size_t>(frame.height_px)) {
      std::abort();
    }
    int white_outlines = 0;
    for (int record = 0; record < position_count; ++record) white_outlines += has_white_outline(record) ? 1 : 0;
    if (white_outlines != 1) std::abort();
    if (next_ >= keys_.size()) return Input::key(esc_key_code);
    return Input::key(keys_[next_++]);
  }

 private:
  std::span<const std::uint8_t> keys_;
  std::size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!pos) allocate_state_for_fuzzing();
  // The first byte picks the screen height, the rest are keys.
  const int height_px = size > 0 && (data[0] & 1U) != 0 ? 350 : 480;
  for (int i = 0; i < position_count; ++i) {
    rec[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i < static_cast<int>(size) ? data[i] % 7 : 0);
  }
  // Each input is a session of its own: no position or undo history from the last.
  editing = EditingState{};
  ScreenSettings settings;
  settings.display = DisplayKind::headless;
  settings.height_px = height_px;
  reset_screen(settings);
  compute_screen_offsets();
  draw_chart();
  screen.backend = std::make_unique<ScriptBackend>(std::span(data, size));
  editing_loop();
  screen.backend.reset();
  for (int i = 0; i < position_count; ++i) {
    const std::int16_t code = rec[static_cast<std::size_t>(i)];
    if (code < 0 || code > 6) std::abort();
  }
  return 0;
}
