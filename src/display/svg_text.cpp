// The SVG helpers of svg_text.h.
#include "display/svg_text.h"

#include <cmath>
#include <cstdint>

std::string colour_of(const Palette& palette, int colour_number) {
  constexpr std::string_view hex = "0123456789abcdef";
  // at() throws for a number outside the palette; a negative one becomes a huge index and throws
  // too.
  const Rgb& rgb = palette.at(static_cast<std::size_t>(colour_number));
  std::string text = "#";
  for (const std::uint8_t channel : {rgb.r, rgb.g, rgb.b}) {
    text += hex[channel >> 4U];
    text += hex[channel & 0xFU];
  }
  return text;
}

void append_escaped(std::string& svg, std::string_view text) {
  // Works character by character, so an ampersand it adds is not escaped again, but text already
  // escaped would be escaped twice.
  for (const char c : text) {
    switch (c) {
      case '&': svg += "&amp;"; break;
      case '<': svg += "&lt;"; break;
      case '>': svg += "&gt;"; break;
      case '"': svg += "&quot;"; break;
      default: svg += c;
    }
  }
}

std::string decimal(double value) {
  // Hundredths as a whole number, rounded half away from zero, so that
  // -0.001 is written 0.
  const long long hundredths = std::llround(value * 100);
  // Negated as unsigned, because the smallest long long has no positive counterpart.
  const unsigned long long magnitude =
      hundredths < 0 ? 0ULL - static_cast<unsigned long long>(hundredths) : static_cast<unsigned long long>(hundredths);
  std::string text = hundredths < 0 ? "-" : "";
  text += std::to_string(magnitude / 100);
  const unsigned long long fraction = magnitude % 100;
  // -12.5 gives 1250 hundredths, fraction 50, written "-12.5"; 3.05 gives fraction 5, written
  // "3.05".
  if (fraction != 0) {
    text += '.';
    text += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
  }
  return text;
}
