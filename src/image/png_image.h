// PNG files through libpng: the screen saved as an indexed-colour picture,
// and the window's icon decoded. (The tests read the pictures back with
// tests/support/png_reading.h.)
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/palette.h"

struct IndexedImage {
  int width_px = 0;
  int height_px = 0;
  std::vector<std::uint8_t> pixels;   // palette indices, row by row
  Palette palette = vga_palette;      // the colour of each index
};

// Writes an 8-bit palette PNG (palette index = colour number, the 16 entries
// of image.palette).
// Returns false, with a reason in `error`, on any failure; saved, `error`
// may still hold a note (see os::save_file).
bool write_indexed_png(const std::string& path, const IndexedImage& image, std::string& error);

struct RgbaImage {
  int width_px = 0;
  int height_px = 0;
  std::vector<std::uint8_t> pixels;   // red, green, blue, alpha per pixel, row by row
};

// Decodes a PNG of any colour type held in memory (the window's built-in
// icon) into 8-bit RGBA; nullopt with a reason in `error` if it is not a PNG.
std::optional<RgbaImage> decode_rgba_png(std::span<const std::uint8_t> bytes, std::string& error);
