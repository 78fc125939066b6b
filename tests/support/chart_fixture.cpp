// Shared state for in-process stage tests.
#include "chart_fixture.h"

#include "display/graphics.h"
#include "model/shared_state.h"
#include "model/stages.h"

void prepare_chart_state(int height_px) {
  pos = std::make_unique<std::unique_ptr<PositionRecord>[]>(position_count);
  for (int i = 0; i < position_count; ++i) pos[static_cast<std::size_t>(i)] = std::make_unique<PositionRecord>();
  rec = std::make_unique<std::int16_t[]>(position_count);
  fill_position_layout();
  ScreenSettings settings;
  settings.display = DisplayKind::headless;
  settings.height_px = height_px;
  reset_screen(settings);
  compute_screen_offsets();
}

int pixel(int x, int y) { return screen.at(x, y); }

int lit_pixels_in_cell(int column, int row) {
  int lit = 0;
  for (int y = (row - 1) * 16; y < row * 16; ++y) {
    for (int x = (column - 1) * 8; x < column * 8; ++x) lit += screen.at(x, y) != 0 ? 1 : 0;
  }
  return lit;
}
