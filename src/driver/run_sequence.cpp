// The run sequence, the program's one flow of control: check the names,
// allocate the shared state, then call every stage once in a fixed order and
// turn the outcome into the exit code. Start reading here.
#include "driver/run_sequence.h"

#include <cstdio>
#include <new>

#include "display/graphics.h"
#include "driver/options.h"
#include "model/shared_state.h"
#include "model/stages.h"
#include "platform/os.h"

namespace {

constexpr int exit_ok = 0;
constexpr int exit_save_failed = 2;
constexpr int exit_refused = 255;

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

// Allocates pos, its 190 records and rec, then clears rec; prints the
// message of the first allocation that fails.
bool allocate_shared_state() {
  if (!try_allocate("pos", -1, [] { pos = std::make_unique<std::unique_ptr<PositionRecord>[]>(position_count); })) {
    std::printf("FATAL ERROR: Error in memory allocation for pos!\n");
    return false;
  }
  if (!try_allocate("rec", -1, [] { rec = std::make_unique<std::int16_t[]>(position_count); })) {
    std::printf("FATAL ERROR: Error in memory allocation for rec!\n");
    return false;
  }
  for (int record = 0; record < position_count; ++record) {
    const auto slot = static_cast<std::size_t>(record);
    if (!try_allocate("record", record, [slot] { pos[slot] = std::make_unique<PositionRecord>(); })) {
      std::printf("FATAL ERROR: Error in memory allocation for pos[%3d]!\n", record);
      return false;
    }
  }
  for (int record = 0; record < position_count; ++record) rec[static_cast<std::size_t>(record)] = 0;
  return true;
}

void release_shared_state() {
  pos.reset();
  rec.reset();
}

}  // namespace

int run_sequence(const std::vector<std::string>& words) {
  if (words.size() != 1 && words.size() != 2) {
    std::printf("Error in number of arguments!\n");
    std::fputs(command_line_synopsis, stdout);
    return exit_refused;
  }
  const bool has_input = words.size() == 2;
  ifile = has_input ? words[0] : "new";
  ofile = words.back();
  if (!allocate_shared_state()) return exit_refused;

  fill_position_layout();
  if (has_input) read_position_file();
  start_graphics();
  compute_screen_offsets();
  draw_labels_and_legend();
  draw_reference_grid();
  draw_all_markers();
  editing_loop();
  stop_graphics();
  // A failed save is no success: the codes went to a rescue file instead.
  const bool saved = write_position_file() == 0;

  release_shared_state();
  return saved ? exit_ok : exit_save_failed;
}

int render_sequence(const std::string& input, const std::string& picture) {
  ifile = input;
  ofile = picture;
  if (!allocate_shared_state()) return exit_refused;
  fill_position_layout();
  const bool read = read_position_file() == 0;
  if (read) {
    reset_screen(screen.settings);
    compute_screen_offsets();
    draw_labels_and_legend();
    draw_reference_grid();
    draw_all_markers();
  }
  const bool saved = read && save_screenshot(picture);
  release_shared_state();
  return saved ? exit_ok : 1;
}
