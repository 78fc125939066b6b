// Decoding one UTF-8 character, strictly, and encoding one; see utf8_text.h.
#include "model/utf8_text.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// The lead byte fixes the length and gives the top bits, and each following byte adds six more: C3
// A9 gives 3, then 3 * 64 + 0x29 = U+00E9. The other scanners here step through text by the length
// returned, and take 0 as the sign to stop.
Utf8Character utf8_character_at(std::string_view text) {
  if (text.empty()) return {};
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, lead};
  std::size_t length = 0;
  char32_t code_point = 0;
  // C0 and C1 could only begin overlong forms, and F5 and above only code points past U+10FFFF, so
  // neither is accepted as a lead; 80 to BF only continue a character.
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
    return {};
  }
  // Must come before the loop, which reads `length` bytes without looking at the size again.
  if (text.size() < length) return {};
  for (std::size_t at = 1; at < length; ++at) {
    if ((byte(at) & 0xC0U) != 0x80U) return {};
    code_point = (code_point << 6U) | (byte(at) & 0x3FU);
  }
  // Indexed by length: the least code point that needs that many bytes. E0 80 80 decodes to 0,
  // below 0x800, and is refused as overlong; F4 90 80 80 gives 0x110000 and fails the upper limit.
  constexpr std::array<char32_t, 5> smallest = {0, 0, 0x80, 0x800, 0x10000};
  const bool overlong = code_point < smallest.at(length);
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  if (overlong || surrogate || code_point > 0x10FFFF) return {};
  return {length, code_point};
}

std::size_t printable_char_length(std::string_view text) {
  const Utf8Character character = utf8_character_at(text);
  const char32_t code_point = character.code_point;
  const bool control = code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
  return character.length == 0 || control ? 0 : character.length;
}

// Empty text gives 0, not nullopt; one unprintable character anywhere gives nullopt for the whole.
// Non-characters count as printable here, which is why name_problem tests for them separately.
std::optional<std::size_t> printable_chars(std::string_view text) {
  std::size_t chars = 0;
  while (!text.empty()) {
    const std::size_t length = printable_char_length(text);
    if (length == 0) return std::nullopt;
    text.remove_prefix(length);
    ++chars;
  }
  return chars;
}

// Does not check its argument, so the caller must rule out surrogates and values past U+10FFFF.
// U+20AC takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& text, char32_t code_point) {
  const auto byte = [&](std::uint32_t value) { text += static_cast<char>(value); };
  const auto point = static_cast<std::uint32_t>(code_point);
  if (point < 0x80U) {
    byte(point);
  } else if (point < 0x800U) {
    byte(0xC0U | (point >> 6U));
    byte(0x80U | (point & 0x3FU));
  } else if (point < 0x10000U) {
    byte(0xE0U | (point >> 12U));
    byte(0x80U | ((point >> 6U) & 0x3FU));
    byte(0x80U | (point & 0x3FU));
  } else {
    byte(0xF0U | (point >> 18U));
    byte(0x80U | ((point >> 12U) & 0x3FU));
    byte(0x80U | ((point >> 6U) & 0x3FU));
    byte(0x80U | (point & 0x3FU));
  }
}

namespace {

// Whether `code_point` is one of Unicode's 66 non-characters: U+FDD0 to
// U+FDEF and the last two of every plane. XML refuses U+FFFE and U+FFFF, so
// that an SVG holding one is no XML at all, and the others are not meant for
// text that is passed on; none has a glyph to draw.
bool is_non_character(char32_t code_point) {
  // Ignores the plane and the lowest bit, so one comparison covers both ends of each plane:
  // U+1FFFE and U+1FFFF both mask to 0xFFFE, while U+FFFD gives 0xFFFC.
  constexpr char32_t plane_end_mask = 0xFFFEU;
  return (code_point >= 0xFDD0U && code_point <= 0xFDEFU) || (code_point & plane_end_mask) == plane_end_mask;
}

}  // namespace

std::string non_character_problem(std::string_view text) {
  while (!text.empty()) {
    const Utf8Character character = utf8_character_at(text);
    // Stops at the first malformed sequence, so an empty result does not show that the text is
    // well-formed; name_problem checks that first.
    if (character.length == 0) return {};
    if (is_non_character(character.code_point)) {
      std::array<char, 16> name = {};
      std::snprintf(name.data(), name.size(), "U+%04X", static_cast<unsigned>(character.code_point));
      return std::string(" holds ") + name.data() +
             ", a non-character that a figure cannot carry (an SVG with it is no XML); leave it out";
    }
    text.remove_prefix(character.length);
  }
  return {};
}
