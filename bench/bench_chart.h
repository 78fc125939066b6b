// The in-process set-up the chart benchmarks share: the shared state of a
// new file on a blank headless screen, the whole start-up drawing, and a
// backend that hands out keys from a buffer so that the real editing loop
// runs without any input device.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "backend/backend.h"

// Allocates pos and rec (all codes 0) for the file names "new" and
// `output_name`, lays out the positions and prepares a blank 640x480 screen.
void prepare_new_chart(const std::string& output_name);

// Keys from a buffer, in order, then Esc for every later call.
class BufferedKeys final : public Backend {
 public:
  explicit BufferedKeys(std::vector<int> codes) : codes_(std::move(codes)) {}
  Input next_input(const Frame& frame) override;
  // Starts the buffer over, for the next run of the loop.
  void rewind() { next_ = 0; }
  [[nodiscard]] std::size_t frames_taken() const { return frames_taken_; }
  // Pixels inside the frames' changed rectangles, summed over every frame
  // (counted twice where rectangles overlap).
  [[nodiscard]] std::size_t dirty_px() const { return dirty_px_; }

 private:
  std::vector<int> codes_;
  std::size_t next_ = 0;
  std::size_t frames_taken_ = 0;
  std::size_t dirty_px_ = 0;
};
