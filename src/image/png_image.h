// Indexed-colour PNG files of the screen, through libpng. Reading is here too
// so that tests and tools compare pictures by decoded pixels.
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
// Returns false, with a reason in `error`, on any failure.
bool write_indexed_png(const std::string& path, const IndexedImage& image, std::string& error);

// Reads a palette PNG written by write_indexed_png with `palette` back into
// indices; nullopt with a reason in `error` if the file is missing or not such
// a picture.
std::optional<IndexedImage> read_indexed_png(const std::string& path, std::string& error,
                                             const Palette& palette = vga_palette);

struct RgbaImage {
  int width_px = 0;
  int height_px = 0;
  std::vector<std::uint8_t> pixels;   // red, green, blue, alpha per pixel, row by row
};

// Decodes a PNG of any colour type held in memory (the window's built-in
// icon) into 8-bit RGBA; nullopt with a reason in `error` if it is not a PNG.
std::optional<RgbaImage> decode_rgba_png(std::span<const std::uint8_t> bytes, std::string& error);
