// The SVG helpers of svg_text.h.
#include "display/svg_text.h"

#include <array>
#include <charconv>
#include <cstdint>

std::string colour_of(const Palette& palette, int colour_number) {
  constexpr std::string_view hex = "0123456789abcdef";
  const Rgb& rgb = palette.at(static_cast<std::size_t>(colour_number));
  std::string text = "#";
  for (const std::uint8_t channel : {rgb.r, rgb.g, rgb.b}) {
    text += hex[channel >> 4U];
    text += hex[channel & 0xFU];
  }
  return text;
}

void append_escaped(std::string& svg, std::string_view text) {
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
  std::array<char, 32> digits = {};
  // Hundredths as a whole number, so that -0.001 is written 0.
  const auto hundredths = static_cast<long long>(value * 100 + (value < 0 ? -0.5 : 0.5));
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), hundredths < 0 ? -hundredths : hundredths);
  std::string whole(digits.data(), end);
  static_cast<void>(error);
  while (whole.size() < 3) whole.insert(0, "0");
  std::string fraction = whole.substr(whole.size() - 2);
  whole.resize(whole.size() - 2);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return (hundredths < 0 ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}
