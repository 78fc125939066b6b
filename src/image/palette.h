// The 16 colour numbers of the screen, named once, and the colours shown for
// them. The window, the PNG writer and any other backend take their colours
// from here.
#pragma once

#include <array>
#include <cstdint>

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

// The standard 16-colour VGA palette.
extern const Palette vga_palette;
