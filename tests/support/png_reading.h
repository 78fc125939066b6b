// Reading the program's pictures back, for the tests: they compare pictures
// by decoded pixels.
#pragma once

#include <optional>
#include <string>

#include "image/palette.h"
#include "image/png_image.h"

// Reads a palette PNG written by write_indexed_png with `palette` back into
// colour numbers; nullopt with a reason in `error` if the file is missing or
// not such a picture. Pictures re-saved by other tools, with their palette
// reordered or shortened, read as the same colour numbers.
std::optional<IndexedImage> read_indexed_png(const std::string& path, std::string& error,
                                             const Palette& palette = vga_palette);
