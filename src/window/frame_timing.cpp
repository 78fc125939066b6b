// The --stats figures (frame_timing.h): nearest-rank percentiles of the
// times from key to frame.
#include "window/frame_timing.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "os/streams.h"

namespace {

// The subtraction is unsigned, so `start_count` must not be later than `end_count`, or the
// difference wraps to a huge time. At 1,000,000 counts a second, 16,700 counts give 16.7 ms.
double ms_between(std::uint64_t start_count, std::uint64_t end_count) {
  const auto counts_per_s = static_cast<double>(SDL_GetPerformanceFrequency());
  return static_cast<double>(end_count - start_count) * 1000.0 / counts_per_s;
}

// Nearest-rank percentile of sorted values; 0 when there are none.
double percentile(const std::vector<double>& sorted_ms, double fraction) {
  if (sorted_ms.empty()) return 0.0;
  // Ranks count from 1: of 10 values, fraction 0.50 gives rank 5 and 0.99 gives ceil(9.9) = 10,
  // the largest. The clamp keeps the index inside the vector.
  const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted_ms.size())));
  return sorted_ms[std::clamp<std::size_t>(rank, 1, sorted_ms.size()) - 1];
}

}  // namespace

void FrameTiming::frame_shown() {
  const std::uint64_t now_count = SDL_GetPerformanceCounter();
  if (!first_frame_s_) {
    first_frame_s_ = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  }
  if (key_awaiting_frame_count_) {
    key_to_frame_ms_.push_back(ms_between(*key_awaiting_frame_count_, now_count));
    // Cleared so that later frames with no new key add no figure. Keys taken before the same frame
    // share one figure, timed from the last of them.
    key_awaiting_frame_count_.reset();
  }
}

void FrameTiming::say_figures() const {
  std::vector<double> sorted_ms = key_to_frame_ms_;
  std::sort(sorted_ms.begin(), sorted_ms.end());
  std::array<char, 256> line{};
  const int length = std::snprintf(
      line.data(), line.size(),
      "morvilka stats: first frame at %.6f s; key to frame p50 %.2f ms, p99 %.2f ms, max %.2f ms over %zu keys\n",
      first_frame_s_.value_or(0.0), percentile(sorted_ms, 0.50), percentile(sorted_ms, 0.99),
      sorted_ms.empty() ? 0.0 : sorted_ms.back(), sorted_ms.size());
  // snprintf returns the length the whole line needs, which can exceed the buffer, so it is cut to
  // the 255 characters that fit before the terminator.
  if (length > 0) os::say(std::string_view(line.data(), std::min<std::size_t>(static_cast<std::size_t>(length), line.size() - 1)));
}
