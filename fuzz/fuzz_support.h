// Set-up shared by the fuzz targets: the shared state as the run sequence
// leaves it before the chart is drawn.
#pragma once

#include <cstdlib>

#include "model/position_table.h"
#include "model/shared_state.h"

inline void allocate_state_for_fuzzing() {
  if (!allocate_shared_state()) std::abort();
  fill_position_layout();
}
