// Indexed-colour PNG files through libpng: write_indexed_png saves the screen
// (encoded in memory, then saved as safely as a position file),
// read_indexed_png decodes a picture back into colour numbers, and
// decode_rgba_png turns the built-in icon into RGBA. Start reading at
// write_indexed_png.
//
// libpng reports errors by longjmp. Every libpng call that can fail therefore
// runs inside one of the step functions (write_steps, read_header_steps,
// read_pixel_steps), whose frames hold only trivially destructible values; the
// objects that own the file and the libpng structures live in their callers,
// which the jump never crosses.
#include "image/png_image.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "os/save.h"

namespace {

constexpr int palette_size = colour_count;
// Bounds the memory a damaged or hostile file can make the reader allocate.
constexpr png_uint_32 max_read_side_px = 8192;

// What went wrong inside libpng, filled in by the callbacks below. Plain data,
// so that a longjmp may cross the frames that hold it.
struct PngFailure {
  std::FILE* file = nullptr;           // read from
  std::string* encoded = nullptr;      // written to
  int saved_errno = 0;                 // nonzero: a read or write of the file failed
  std::array<char, 200> message = {};  // libpng's text otherwise
};

PngFailure& failure_of(png_structp png) { return *static_cast<PngFailure*>(png_get_error_ptr(png)); }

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

// No exception may cross libpng's frames: running out of memory becomes a libpng error.
void write_to_memory(png_structp png, png_bytep data, std::size_t length) {
  bool appended = false;
  try {
    failure_of(png).encoded->append(reinterpret_cast<const char*>(data), length);
    appended = true;
  } catch (const std::bad_alloc&) {
    failure_of(png).saved_errno = ENOMEM;
  }
  if (!appended) png_error(png, "out of memory");
}

void flush_nothing(png_structp /*png*/) {}

void read_from_file(png_structp png, png_bytep data, std::size_t length) {
  PngFailure& failure = failure_of(png);
  if (std::fread(data, 1, length, failure.file) != length) {
    if (std::ferror(failure.file) != 0) failure.saved_errno = errno != 0 ? errno : EIO;
    png_error(png, "the file ends inside the picture");
  }
}

std::string reason_of(const PngFailure& failure) {
  if (failure.saved_errno != 0) return std::generic_category().message(failure.saved_errno);
  return failure.message.data();
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Owns a png_struct and its png_info for writing or for reading.
class PngStructs {
 public:
  enum class Direction { write, read };
  PngStructs(Direction direction, PngFailure& failure)
      : direction_(direction),
        png_(direction == Direction::write
                 ? png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning)
                 : png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning)) {
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
  }
  PngStructs(const PngStructs&) = delete;
  PngStructs& operator=(const PngStructs&) = delete;
  PngStructs(PngStructs&&) = delete;
  PngStructs& operator=(PngStructs&&) = delete;
  ~PngStructs() {
    if (direction_ == Direction::write) {
      png_destroy_write_struct(&png_, &info_);
    } else {
      png_destroy_read_struct(&png_, &info_, nullptr);
    }
  }
  [[nodiscard]] bool created() const { return png_ != nullptr && info_ != nullptr; }
  [[nodiscard]] png_structp png() const { return png_; }
  [[nodiscard]] png_infop info() const { return info_; }

 private:
  Direction direction_ = Direction::write;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// The chart is mostly large runs of one colour: palette rows gain nothing from
// filters, and zlib's fastest level finds those runs well (bench/ measures it).
bool write_steps(png_structp png, png_infop info, const png_color* palette, const std::uint8_t* pixels,
                 png_uint_32 width_px, png_uint_32 height_px) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, nullptr, write_to_memory, flush_nothing);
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

struct PngHeader {
  png_uint_32 width_px = 0;
  png_uint_32 height_px = 0;
  int bit_depth = 0;
  int colour_type = 0;
  int palette_entries = 0;
  std::array<png_color, PNG_MAX_PALETTE_LENGTH> palette = {};
};

bool read_header_steps(png_structp png, png_infop info, int signature_bytes, PngHeader* header) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_read_fn(png, nullptr, read_from_file);
  png_set_sig_bytes(png, signature_bytes);
  png_set_user_limits(png, max_read_side_px, max_read_side_px);
  png_read_info(png, info);
  header->width_px = png_get_image_width(png, info);
  header->height_px = png_get_image_height(png, info);
  header->bit_depth = png_get_bit_depth(png, info);
  header->colour_type = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  int entries = 0;
  if (png_get_PLTE(png, info, &palette, &entries) != 0) {
    header->palette_entries = std::clamp(entries, 0, PNG_MAX_PALETTE_LENGTH);
    std::copy_n(palette, header->palette_entries, header->palette.begin());
  }
  return true;
}

bool read_pixel_steps(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_packing(png);  // one index per byte at bit depths below 8
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

// Colour number of each palette entry of a file, or -1 where it is none of
// `palette`'s colours: a tool that re-saved the picture may have reordered or
// shortened the palette.
std::array<int, PNG_MAX_PALETTE_LENGTH> colour_numbers_of(const PngHeader& header, const Palette& palette) {
  std::array<int, PNG_MAX_PALETTE_LENGTH> colours = {};
  colours.fill(-1);
  for (int entry = 0; entry < header.palette_entries; ++entry) {
    const png_color& c = header.palette.at(static_cast<std::size_t>(entry));
    for (int colour = 0; colour < palette_size; ++colour) {
      const Rgb& known = palette.at(static_cast<std::size_t>(colour));
      if (c.red == known.r && c.green == known.g && c.blue == known.b) {
        colours.at(static_cast<std::size_t>(entry)) = colour;
        break;
      }
    }
  }
  return colours;
}

std::string hex_colour(const png_color& c) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string text = "#";
  for (const png_byte part : {c.red, c.green, c.blue}) {
    text += digits.at(static_cast<std::size_t>(part >> 4U));
    text += digits.at(static_cast<std::size_t>(part & 0x0FU));
  }
  return text;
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
  failure.encoded = &encoded;
  bool written = false;
  {
    const PngStructs structs(PngStructs::Direction::write, failure);
    if (!structs.created()) {
      set_message(failure, "libpng could not start (out of memory)");
    } else {
      written = write_steps(structs.png(), structs.info(), palette.data(), image.pixels.data(),
                            static_cast<png_uint_32>(width_px), static_cast<png_uint_32>(height_px));
    }
  }
  if (!written) {
    error = "cannot encode " + path + ": " + reason_of(failure);
    return false;
  }
  return os::replace_file(path, encoded, error);
}

std::optional<IndexedImage> read_indexed_png(const std::string& path, std::string& error, const Palette& palette) {
  const FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = "cannot open " + path + ": " + std::generic_category().message(errno);
    return std::nullopt;
  }
  std::array<png_byte, 8> signature = {};
  const std::size_t signature_bytes = std::fread(signature.data(), 1, signature.size(), file.get());
  if (std::ferror(file.get()) != 0) {
    error = "cannot read " + path + ": " + std::generic_category().message(errno);
    return std::nullopt;
  }
  if (signature_bytes != signature.size() || png_sig_cmp(signature.data(), 0, signature.size()) != 0) {
    error = path + " is not a PNG file";
    return std::nullopt;
  }

  PngFailure failure;
  failure.file = file.get();
  const PngStructs structs(PngStructs::Direction::read, failure);
  if (!structs.created()) {
    error = "cannot read " + path + ": libpng could not start (out of memory)";
    return std::nullopt;
  }
  PngHeader header;
  if (!read_header_steps(structs.png(), structs.info(), static_cast<int>(signature.size()), &header)) {
    error = "cannot read " + path + ": " + reason_of(failure);
    return std::nullopt;
  }
  if (header.colour_type != PNG_COLOR_TYPE_PALETTE) {
    error = path + " is not a palette picture (PNG colour type " + std::to_string(header.colour_type) + ")";
    return std::nullopt;
  }

  IndexedImage image;
  image.width_px = static_cast<int>(header.width_px);
  image.height_px = static_cast<int>(header.height_px);
  image.pixels.assign(static_cast<std::size_t>(header.width_px) * header.height_px, 0);
  std::vector<png_bytep> rows(header.height_px, nullptr);
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = image.pixels.data() + y * header.width_px;
  if (!read_pixel_steps(structs.png(), structs.info(), rows.data())) {
    error = "cannot read " + path + ": " + reason_of(failure);
    return std::nullopt;
  }

  image.palette = palette;
  const std::array<int, PNG_MAX_PALETTE_LENGTH> colours = colour_numbers_of(header, palette);
  for (std::uint8_t& pixel : image.pixels) {
    if (pixel >= header.palette_entries) {
      error = path + " has a pixel of palette entry " + std::to_string(pixel) + " beyond its " +
              std::to_string(header.palette_entries) + " entries";
      return std::nullopt;
    }
    const int colour = colours.at(pixel);
    if (colour < 0) {
      error = path + " has a pixel of colour " + hex_colour(header.palette.at(pixel)) +
              (palette == vga_palette ? ", which is none of the 16 VGA colours" : ", which is none of the palette's 16 colours");
      return std::nullopt;
    }
    pixel = static_cast<std::uint8_t>(colour);
  }
  return image;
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
