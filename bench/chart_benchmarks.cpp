// In-process benchmarks of the work users wait for: the start-up drawing of
// the chart, one editing step (the work between two keys, through the real
// editing loop) and saving the screen as PNG. bench/run_all.sh runs them with
// repetitions and compares the medians with the targets.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_chart.h"
#include "display/chart.h"
#include "editor/editing_loop.h"
#include "graphics/graphics.h"
#include "model/shared_state.h"

namespace {

constexpr int type_count = 7;

// A file where every record has a type 1..6: each marker is outlined and
// filled, the most work start-up does for a marker.
void give_every_record_a_colour() {
  for (int record = 0; record < position_count; ++record) {
    rec[static_cast<std::size_t>(record)] = static_cast<std::int16_t>(1 + record % (type_count - 1));
  }
}

void clear_screen(benchmark::State& state) {
  prepare_new_chart("OUT.DAT");
  for ([[maybe_unused]] auto _ : state) {
    reset_screen(screen.settings);
    benchmark::DoNotOptimize(screen.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(clear_screen);

// Arg 0: a new file (every code 0, a dot in each square); 1: every record typed.
void draw_whole_chart(benchmark::State& state) {
  prepare_new_chart("OUT.DAT");
  if (state.range(0) == 1) give_every_record_a_colour();
  for ([[maybe_unused]] auto _ : state) {
    reset_screen(screen.settings);
    draw_chart();
    benchmark::DoNotOptimize(screen.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(0) == 1 ? "typed file" : "new file");
}
BENCHMARK(draw_whole_chart)->Arg(0)->Arg(1);

// Runs editing_loop over `codes` each iteration on the drawn chart of a new
// file; the counter "keys" says how many steps one iteration is.
void run_editing(benchmark::State& state, const std::vector<int>& codes) {
  prepare_new_chart("OUT.DAT");
  draw_chart();
  auto owned = std::make_unique<BufferedKeys>(codes);
  BufferedKeys& keys = *owned;
  screen.backend = std::move(owned);
  for ([[maybe_unused]] auto _ : state) {
    keys.rewind();
    editing_loop();
    benchmark::ClobberMemory();
  }
  state.counters["keys"] = static_cast<double>(codes.size());
  state.counters["dirty_px_per_frame"] =
      static_cast<double>(keys.dirty_px()) / static_cast<double>(keys.frames_taken());
  screen.backend.reset();
}

// Digit keys 1..6 over six whole passes, each pass a new colour, so that every
// step outlines, fills and repaints a square whose inside really changes.
void editing_step_digits(benchmark::State& state) {
  std::vector<int> codes;
  for (int digit = 1; digit < type_count; ++digit) codes.insert(codes.end(), position_count, '0' + digit);
  run_editing(state, codes);
}
BENCHMARK(editing_step_digits);

// A fixed random mix of the keys a user presses: 0..6, + and -.
void editing_step_mixed(benchmark::State& state) {
  constexpr std::size_t key_count = 10000;
  const std::string alphabet = "0123456+-";
  std::mt19937 random(12345U);  // NOLINT(cert-msc51-cpp): the same mix in every run, on purpose
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::vector<int> codes(key_count, 0);
  for (int& code : codes) code = static_cast<unsigned char>(alphabet[pick(random)]);
  run_editing(state, codes);
}
BENCHMARK(editing_step_mixed);

// A flood fill of the whole blank screen: Arg 0 fills in the border colour
// (as every fill of the chart does), Arg 1 in another colour (visit stamps).
void full_screen_floodfill(benchmark::State& state) {
  prepare_new_chart("OUT.DAT");
  const int fill_colour = state.range(0) == 0 ? 15 : 4;
  for ([[maybe_unused]] auto _ : state) {
    state.PauseTiming();
    reset_screen(screen.settings);
    state.ResumeTiming();
    setfillstyle(1, fill_colour);
    floodfill(320, 240, 15);
    benchmark::DoNotOptimize(screen.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(full_screen_floodfill)->Arg(0)->Arg(1);

// Arg as for draw_whole_chart. The picture goes to the system's temporary folder.
void save_png(benchmark::State& state) {
  prepare_new_chart("OUT.DAT");
  if (state.range(0) == 1) give_every_record_a_colour();
  draw_chart();
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "morvilka-bench-save.png";
  std::string reason;
  for ([[maybe_unused]] auto _ : state) {
    if (!save_screenshot(path.string(), reason)) {
      state.SkipWithError(reason.c_str());
      break;
    }
  }
  std::error_code ignored;
  state.counters["png_bytes"] = static_cast<double>(std::filesystem::file_size(path, ignored));
  std::filesystem::remove(path, ignored);
  state.SetLabel(state.range(0) == 1 ? "typed file" : "new file");
}
BENCHMARK(save_png)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
