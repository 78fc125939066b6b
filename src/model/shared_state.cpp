// The shared state declared in shared_state.h, and the one function that
// allocates it: the run sequence, the tests, the benchmarks and the fuzzers
// all set it up the same way.
#include "model/shared_state.h"

#include <array>
#include <cstdio>
#include <new>
#include <string_view>

#include "os/fault_seam.h"
#include "os/report.h"

PositionTable pos;
TypeCodes rec;
std::string ifile;
std::string ofile;
InputState input_state;
EditingState editing;
SidecarState sidecar;

namespace {

template <typename Allocate>
bool try_allocate(std::string_view step, int index, Allocate allocate) {
  if (fault_injected(step, index)) return false;
  try {
    allocate();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

bool allocate_shared_state() {
  if (!try_allocate("pos", -1, [] { pos = std::make_unique<std::unique_ptr<PositionRecord>[]>(position_count); })) {
    os::say("FATAL ERROR: Error in memory allocation for pos!\n");
    return false;
  }
  if (!try_allocate("rec", -1, [] { rec = std::make_unique<std::int16_t[]>(position_count); })) {
    os::say("FATAL ERROR: Error in memory allocation for rec!\n");
    return false;
  }
  for (int record = 0; record < position_count; ++record) {
    const auto slot = static_cast<std::size_t>(record);
    if (!try_allocate("record", record, [slot] { pos[slot] = std::make_unique<PositionRecord>(); })) {
      // Formatted into a buffer of its own: with memory short, nothing here may allocate.
      std::array<char, 64> message = {};
      std::snprintf(message.data(), message.size(), "FATAL ERROR: Error in memory allocation for pos[%3d]!\n", record);
      os::say(message.data());
      return false;
    }
  }
  for (int record = 0; record < position_count; ++record) rec[static_cast<std::size_t>(record)] = 0;
  input_state = InputState{};
  if (!editing.carry_over) editing = EditingState{};
  editing.carry_over = false;
  return true;
}

void release_shared_state() {
  pos.reset();
  rec.reset();
}
