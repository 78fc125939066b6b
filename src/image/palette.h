// The 16 colour numbers of the screen, named once, and the palettes: the
// colours shown for them. The window, the PNG writer and any other backend
// take their colours from here; a palette is chosen by name on the command
// line (palette_named).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The standard EGA/VGA colour numbers that the chart and the console use.
namespace colour {
inline constexpr int black = 0;
inline constexpr int green = 2;
inline constexpr int cyan = 3;
inline constexpr int magenta = 5;
inline constexpr int light_grey = 7;
inline constexpr int light_blue = 9;
inline constexpr int light_red = 12;
inline constexpr int yellow = 14;
inline constexpr int white = 15;
}  // namespace colour

inline constexpr int colour_count = 16;

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// An RGB colour for each colour number.
using Palette = std::array<Rgb, colour_count>;

// The standard 16-colour VGA palette; the default.
inline constexpr Palette vga_palette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The VGA palette with the six type colours (colour numbers 5, 9, 3, 2, 14
// and 12) replaced by colours that stay apart from one another, from the
// black background and from the white outline also for readers with red,
// green or blue colour blindness (tools/palette_contrast.py measures it).
inline constexpr Palette colorblind_palette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x2E, 0x89, 0x00}, {0x00, 0xCE, 0xFD},
    {0xAA, 0x00, 0x00}, {0x97, 0x00, 0x9D}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x6C, 0x41, 0xFA}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x6A, 0x88}, {0xFF, 0x55, 0xFF}, {0xEA, 0xC8, 0x00}, {0xFF, 0xFF, 0xFF},
}};

struct NamedPalette {
  std::string_view name;
  const Palette* palette = nullptr;
};

// The palettes the command line can name, the default first.
inline constexpr std::array<NamedPalette, 2> named_palettes = {{
    {"vga", &vga_palette},
    {"colorblind", &colorblind_palette},
}};

// The palette called `name`; nullopt when there is none of that name.
[[nodiscard]] constexpr std::optional<Palette> palette_named(std::string_view name) {
  for (const NamedPalette& named : named_palettes) {
    if (named.name == name) return *named.palette;
  }
  return std::nullopt;
}
