// The status that every stage of the run returns, a signed 16-bit number:
// stage_ok, or stage_failed for a failure that the stage has reported itself.
// The callers decide what a failure means for the run. The stages that
// cannot fail (the layout, the projection and the three drawing stages)
// keep the same form and always return stage_ok, so their callers need not
// look at it.
#pragma once

#include <cstdint>

using StageStatus = std::int16_t;

inline constexpr StageStatus stage_ok = 0;
inline constexpr StageStatus stage_failed = -1;
