// Indexed-colour PNG files through libpng: write_indexed_png saves the screen
// (encoded in memory, then saved as safely as a position file), and decode_rgba_png turns the built-in icon into RGBA. Start reading at
// write_indexed_png. The tests read the pictures back into colour numbers
// with the same plumbing (png_plumbing.h, tests/support/png_reading.cpp).
//
// libpng reports errors by longjmp. Every libpng call that can fail therefore
// runs inside a step function (write_steps here, and the tests' reading
// steps), whose frames hold only trivially destructible values; the objects
// that own the file and the libpng structures live in their callers, which
// the jump never crosses.
#include "image/png_image.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "image/png_plumbing.h"
#include "os/save.h"

using png_plumbing::failure_of;
using png_plumbing::max_read_side_px;
using png_plumbing::palette_size;
using png_plumbing::PngFailure;
using png_plumbing::PngStructs;
using png_plumbing::reason_of;

namespace {

void set_message(PngFailure& failure, const char* message) {
  const std::size_t length = std::min(std::strlen(message), failure.message.size() - 1);
  std::memcpy(failure.message.data(), message, length);
  failure.message.at(length) = '\0';
}

void on_png_error(png_structp png, png_const_charp message) {
  set_message(failure_of(png), message);
  png_longjmp(png, 1);
}

// Warnings (unknown chunks, odd gamma and the like) do not stop a picture.
void on_png_warning(png_structp /*png*/, png_const_charp /*message*/) {}

// The encoded bytes go to the std::string that png_set_write_fn was given. No
// exception may cross libpng's frames: running out of memory becomes a libpng error.
void write_to_memory(png_structp png, png_bytep data, std::size_t length) {
  bool appended = false;
  try {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
    appended = true;
  } catch (const std::bad_alloc&) {
    failure_of(png).saved_errno = ENOMEM;
  }
  if (!appended) png_error(png, "out of memory");
}

void flush_nothing(png_structp /*png*/) {}

// The chart is mostly large runs of one colour: palette rows gain nothing from
// filters, and zlib's fastest level finds those runs well (bench/ measures it).
bool write_steps(png_structp png, png_infop info, const png_color* palette, const std::uint8_t* pixels,
                 png_uint_32 width_px, png_uint_32 height_px, std::string* encoded) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, encoded, write_to_memory, flush_nothing);
  png_set_IHDR(png, info, width_px, height_px, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, palette_size);
  png_set_check_for_invalid_index(png, 0);  // write_indexed_png checked every pixel already
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < height_px; ++y) {
    png_write_row(png, pixels + static_cast<std::size_t>(y) * width_px);
  }
  png_write_end(png, nullptr);
  return true;
}

// Whether any pixel is 16 or more, tested eight pixels at a time.
bool has_colour_beyond_palette(const std::vector<std::uint8_t>& pixels) {
  constexpr std::uint64_t high_nibbles = 0xF0F0F0F0F0F0F0F0U;
  std::uint64_t bits = 0;
  std::size_t i = 0;
  for (; i + sizeof bits <= pixels.size(); i += sizeof bits) {
    std::uint64_t word = 0;
    std::memcpy(&word, pixels.data() + i, sizeof word);
    bits |= word;
  }
  for (; i < pixels.size(); ++i) bits |= pixels[i];
  return (bits & high_nibbles) != 0;
}

}  // namespace

namespace png_plumbing {

std::string reason_of(const PngFailure& failure) {
  if (failure.saved_errno != 0) return std::generic_category().message(failure.saved_errno);
  return failure.message.data();
}

PngStructs::PngStructs(Direction direction, PngFailure& failure)
    : direction_(direction),
      png_(direction == Direction::write
               ? png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning)
               : png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning)) {
  if (png_ != nullptr) info_ = png_create_info_struct(png_);
}

PngStructs::~PngStructs() {
  if (direction_ == Direction::write) {
    png_destroy_write_struct(&png_, &info_);
  } else {
    png_destroy_read_struct(&png_, &info_, nullptr);
  }
}

}  // namespace png_plumbing

bool write_indexed_png(const std::string& path, const IndexedImage& image, std::string& error) {
  if (image.width_px <= 0 || image.height_px <= 0) {
    error = "cannot save an empty picture";
    return false;
  }
  const auto width_px = static_cast<std::size_t>(image.width_px);
  const auto height_px = static_cast<std::size_t>(image.height_px);
  if (image.pixels.size() != width_px * height_px) {
    error = "the picture has " + std::to_string(image.pixels.size()) + " pixels, not " +
            std::to_string(image.width_px) + "x" + std::to_string(image.height_px);
    return false;
  }
  if (has_colour_beyond_palette(image.pixels)) {
    const auto wrong = std::find_if(image.pixels.begin(), image.pixels.end(),
                                    [](std::uint8_t pixel) { return pixel >= palette_size; });
    error = "the picture has colour " + std::to_string(*wrong) + ", beyond the 16 of the palette";
    return false;
  }

  std::array<png_color, colour_count> palette = {};
  std::transform(image.palette.begin(), image.palette.end(), palette.begin(),
                 [](const Rgb& c) { return png_color{c.r, c.g, c.b}; });

  std::string encoded;
  PngFailure failure;
  bool written = false;
  {
    const PngStructs structs(PngStructs::Direction::write, failure);
    if (!structs.created()) {
      set_message(failure, "libpng could not start (out of memory)");
    } else {
      written = write_steps(structs.png(), structs.info(), palette.data(), image.pixels.data(),
                            static_cast<png_uint_32>(width_px), static_cast<png_uint_32>(height_px), &encoded);
    }
  }
  if (!written) {
    error = "cannot encode " + path + ": " + reason_of(failure);
    return false;
  }
  return os::replace_file(path, encoded, error);
}

std::optional<RgbaImage> decode_rgba_png(std::span<const std::uint8_t> bytes, std::string& error) {
  // libpng's simplified reader reports its errors in the struct, without a jump.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) {
    error = png.message;
    return std::nullopt;
  }
  if (png.width == 0 || png.height == 0 || png.width > max_read_side_px || png.height > max_read_side_px) {
    png_image_free(&png);
    error = "the picture is " + std::to_string(png.width) + "x" + std::to_string(png.height) + " pixels";
    return std::nullopt;
  }
  png.format = PNG_FORMAT_RGBA;
  RgbaImage image{static_cast<int>(png.width), static_cast<int>(png.height), {}};
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0) {
    error = png.message;
    png_image_free(&png);
    return std::nullopt;
  }
  return image;
}
