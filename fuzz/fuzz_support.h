// Set-up shared by the fuzz targets: the shared state as the run sequence
// leaves it before the chart is drawn.
#pragma once

#include <cstdint>
#include <memory>

#include "display/graphics.h"
#include "model/shared_state.h"
#include "model/stages.h"

inline void allocate_state_for_fuzzing() {
  pos = std::make_unique<std::unique_ptr<PositionRecord>[]>(position_count);
  for (int i = 0; i < position_count; ++i) pos[static_cast<std::size_t>(i)] = std::make_unique<PositionRecord>();
  rec = std::make_unique<std::int16_t[]>(position_count);
  fill_position_layout();
}
