// The timing figures of --stats: when the first frame was shown, and how long
// each key took from its arrival to the frame that answered it. Kept only
// when asked for; the figures are said when the window closes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

class FrameTiming {
 public:
  // A key event's last code was taken; `seen_count` is when the event
  // arrived (SDL_GetPerformanceCounter). The next frame answers it.
  void key_taken(std::uint64_t seen_count) { key_awaiting_frame_count_ = seen_count; }
  // A frame is on the window now.
  void frame_shown();
  // The one line of figures, on standard output.
  void say_figures() const;

 private:
  std::optional<double> first_frame_s_;   // seconds since the epoch
  std::optional<std::uint64_t> key_awaiting_frame_count_;
  std::vector<double> key_to_frame_ms_;
};
