// The libpng plumbing that the writer in png_image.cpp shares with the tests'
// reader of the same pictures (tests/support/png_reading.cpp): the libpng
// structures with the program's error callbacks, the failure those fill in,
// and the file handle. Not for the layers above: they use png_image.h.
#pragma once

#include <png.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "image/palette.h"

namespace png_plumbing {

inline constexpr int palette_size = colour_count;
// Bounds the memory a damaged or hostile file can make a reader allocate.
inline constexpr png_uint_32 max_read_side_px = 8192;

// What went wrong inside libpng, filled in by the error callback and by the
// caller's read or write callbacks. Plain data, so that a longjmp may cross
// the frames that hold it.
struct PngFailure {
  std::FILE* file = nullptr;
  int saved_errno = 0;                 // nonzero: a read or write of the file failed
  std::array<char, 200> message = {};  // libpng's text otherwise
};

inline PngFailure& failure_of(png_structp png) { return *static_cast<PngFailure*>(png_get_error_ptr(png)); }

// The errno's text when a read or write failed, else libpng's message.
std::string reason_of(const PngFailure& failure);

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Owns a png_struct and its png_info for writing or for reading; an error
// goes to `failure` and jumps back to the step that set png_jmpbuf.
class PngStructs {
 public:
  enum class Direction { write, read };
  PngStructs(Direction direction, PngFailure& failure);
  PngStructs(const PngStructs&) = delete;
  PngStructs& operator=(const PngStructs&) = delete;
  PngStructs(PngStructs&&) = delete;
  PngStructs& operator=(PngStructs&&) = delete;
  ~PngStructs();
  [[nodiscard]] bool created() const { return png_ != nullptr && info_ != nullptr; }
  [[nodiscard]] png_structp png() const { return png_; }
  [[nodiscard]] png_infop info() const { return info_; }

 private:
  Direction direction_ = Direction::write;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

}  // namespace png_plumbing
