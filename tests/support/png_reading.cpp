// The tests' reader of the program's pictures: read_indexed_png decodes a
// palette PNG back into colour numbers, so that pictures are compared by
// their pixels. It uses the writer's libpng plumbing (image/png_plumbing.h);
// as there, every libpng call that can fail runs inside a step function
// (read_header_steps, read_pixel_steps) that the error's longjmp returns to.
#include "png_reading.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "image/png_plumbing.h"

namespace png_plumbing {
namespace {

// Decodes a palette PNG in two libpng steps and translates its palette entries into the colour
// numbers of the caller's palette. The signature is checked first, then the header is read, the
// pixel buffer is sized from it, and only then are the pixels read. The steps share one
// PngFailure: this callback takes the file from it and leaves a read error's errno there before
// png_error, which does not return, and reason_of later supplies the text for the message.
void read_from_file(png_structp png, png_bytep data, std::size_t length) {
  PngFailure& failure = failure_of(png);
  if (std::fread(data, 1, length, failure.file) != length) {
    // A read error and an early end of file both come up short; only the first records an errno,
    // with EIO when none was set.
    if (std::ferror(failure.file) != 0) failure.saved_errno = errno != 0 ? errno : EIO;
    png_error(png, "the file ends inside the picture");
  }
}

// Filled inside the libpng step and used after it. The palette is a copy with room for the largest
// PNG palette; only its first palette_entries count.
struct PngHeader {
  png_uint_32 width_px = 0;
  png_uint_32 height_px = 0;
  int bit_depth = 0;
  int colour_type = 0;
  int palette_entries = 0;
  std::array<png_color, PNG_MAX_PALETTE_LENGTH> palette = {};
};

// Returns false when libpng jumped back here. The results go through a pointer to the caller's
// object, and the locals are plain values, because a longjmp must not skip C++ destructors.
bool read_header_steps(png_structp png, png_infop info, int signature_bytes, PngHeader* header) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_read_fn(png, nullptr, read_from_file);
  // The caller has already read these bytes; without this libpng would look for the signature
  // after them.
  png_set_sig_bytes(png, signature_bytes);
  // Makes png_read_info fail on an oversized picture, before the caller allocates width times
  // height bytes.
  png_set_user_limits(png, max_read_side_px, max_read_side_px);
  png_read_info(png, info);
  header->width_px = png_get_image_width(png, info);
  header->height_px = png_get_image_height(png, info);
  header->bit_depth = png_get_bit_depth(png, info);
  header->colour_type = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  int entries = 0;
  // The palette pointer refers to libpng's own memory, hence the copy. Without a PLTE chunk the
  // count stays 0.
  if (png_get_PLTE(png, info, &palette, &entries) != 0) {
    header->palette_entries = std::clamp(entries, 0, PNG_MAX_PALETTE_LENGTH);
    std::copy_n(palette, header->palette_entries, header->palette.begin());
  }
  return true;
}

// The packing and interlace settings must precede png_read_update_info, which applies them to the
// row layout. Each row needs width_px bytes. Reading on to the end makes a file cut off after its
// pixels fail too.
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

// Each byte gives two digits, high half first: 255, 165, 0 becomes #FFA500, as 165 is 10 * 16 + 5.
std::string hex_colour(const png_color& c) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string text = "#";
  for (const png_byte part : {c.red, c.green, c.blue}) {
    text += digits.at(static_cast<std::size_t>(part >> 4U));
    text += digits.at(static_cast<std::size_t>(part & 0x0FU));
  }
  return text;
}

std::optional<IndexedImage> read_palette_png(const std::string& path, std::string& error, const Palette& palette) {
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
  // A file shorter than the signature is reported as no PNG, not as a read error.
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
  // Checked before the buffer is sized: one byte per pixel is enough for palette indices, not for
  // RGB.
  if (header.colour_type != PNG_COLOR_TYPE_PALETTE) {
    error = path + " is not a palette picture (PNG colour type " + std::to_string(header.colour_type) + ")";
    return std::nullopt;
  }

  IndexedImage image;
  image.width_px = static_cast<int>(header.width_px);
  image.height_px = static_cast<int>(header.height_px);
  image.pixels.assign(static_cast<std::size_t>(header.width_px) * header.height_px, 0);
  std::vector<png_bytep> rows(header.height_px, nullptr);
  // The row pointers lead into one buffer, so pixels must not be resized while they are in use. At
  // a width of 640, row 2 starts at byte 1280.
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = image.pixels.data() + y * header.width_px;
  if (!read_pixel_steps(structs.png(), structs.info(), rows.data())) {
    error = "cannot read " + path + ": " + reason_of(failure);
    return std::nullopt;
  }

  image.palette = palette;
  const std::array<int, PNG_MAX_PALETTE_LENGTH> colours = colour_numbers_of(header, palette);
  for (std::uint8_t& pixel : image.pixels) {
    // Entries past the file's palette are also -1 in colours, so this test comes first to give the
    // right reason. Only entries that a pixel uses are judged; an unknown colour that no pixel
    // uses is accepted.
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
    // Translated in place: if entry 2 of the file holds the colour of number 7, a pixel of 2
    // becomes 7.
    pixel = static_cast<std::uint8_t>(colour);
  }
  return image;
}

}  // namespace
}  // namespace png_plumbing

std::optional<IndexedImage> read_indexed_png(const std::string& path, std::string& error, const Palette& palette) {
  return png_plumbing::read_palette_png(path, error, palette);
}
