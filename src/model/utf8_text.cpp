// Decoding one UTF-8 character, strictly; see utf8_text.h.
#include "model/utf8_text.h"

#include <array>
#include <cstdint>

std::size_t printable_char_length(std::string_view text) {
  if (text.empty()) return 0;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  std::size_t length = 0;
  std::uint32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0FU;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07U;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t at = 1; at < length; ++at) {
    if ((byte(at) & 0xC0U) != 0x80U) return 0;
    code_point = (code_point << 6U) | (byte(at) & 0x3FU);
  }
  constexpr std::array<std::uint32_t, 5> smallest = {0, 0, 0x80, 0x800, 0x10000};
  const bool overlong = code_point < smallest.at(length);
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  const bool c1_control = code_point >= 0x80 && code_point <= 0x9F;
  return overlong || surrogate || c1_control || code_point > 0x10FFFF ? 0 : length;
}
