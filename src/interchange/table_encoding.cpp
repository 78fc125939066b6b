// Decoding a table's bytes to UTF-8. Written here rather than with iconv:
// iconv's conversions are modules that glibc loads at run time, the page's
// build has none, and these two are a table of 32 characters and a loop.
#include "interchange/table_encoding.h"

#include <array>

#include "model/utf8_text.h"

namespace interchange {

namespace {

constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
constexpr std::string_view utf16_little_mark = "\xFF\xFE";
constexpr std::string_view utf16_big_mark = "\xFE\xFF";
constexpr char32_t replacement = 0xFFFD;

// Windows-1252's characters for the bytes 0x80 to 0x9F; the rest are Latin-1's.
constexpr std::array<char32_t, 32> windows_1252_high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Takes the bytes after the mark, two to a unit, and joins surrogate pairs into one character.
// Broken input never stops it: what cannot be decoded becomes the replacement character.
std::string from_utf16(std::string_view bytes, bool big_end_first) {
  std::string text;
  text.reserve(bytes.size());
  const auto unit_at = [&](std::size_t at) {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    // The bytes 41 00 give 0x0041 with the little end first and 0x4100 with the big end first.
    return static_cast<char32_t>(big_end_first ? (first << 8U) | second : (second << 8U) | first);
  };
  std::size_t at = 0;
  for (; at + 1 < bytes.size(); at += 2) {
    const char32_t unit = unit_at(at);
    const bool high = unit >= 0xD800 && unit < 0xDC00;
    const bool low = unit >= 0xDC00 && unit < 0xE000;
    // The low half takes the bytes at + 2 and at + 3, so both must exist before unit_at reads
    // them.
    if (high && at + 3 < bytes.size()) {
      const char32_t next = unit_at(at + 2);
      if (next >= 0xDC00 && next < 0xE000) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        append_utf8(text, 0x10000 + ((unit - 0xD800) << 10U) + (next - 0xDC00));
        // Steps over the low half; the loop's own step covers the high one.
        at += 2;
        continue;
      }
    }
    // After a high half without its low one, only that unit is replaced; the next is read afresh.
    append_utf8(text, high || low ? replacement : unit);
  }
  // The loop ends short of the size only when a single byte is left over.
  if (at < bytes.size()) append_utf8(text, replacement);
  return text;
}

bool is_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t length = utf8_character_at(bytes).length;
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string from_windows_1252(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    const bool high = value >= 0x80 && value < 0xA0;
    // 0x80 is entry 0 of the table, U+20AC, while 0xE9 keeps its number as U+00E9.
    append_utf8(text, high ? windows_1252_high.at(value - 0x80U) : static_cast<char32_t>(value));
  }
  return text;
}

}  // namespace

// The result is a view into `bytes` or into `decoded`, so both must outlive it, and `decoded` must
// not change meanwhile.
std::string_view table_text(std::string_view bytes, std::string& decoded) {
  if (bytes.starts_with(utf16_little_mark)) {
    decoded = from_utf16(bytes.substr(utf16_little_mark.size()), false);
    return decoded;
  }
  if (bytes.starts_with(utf16_big_mark)) {
    decoded = from_utf16(bytes.substr(utf16_big_mark.size()), true);
    return decoded;
  }
  // The mark is itself valid UTF-8, so left in place it would pass the check below and stick to
  // the first field.
  if (bytes.starts_with(utf8_mark)) bytes.remove_prefix(utf8_mark.size());
  if (is_utf8(bytes)) return bytes;
  decoded = from_windows_1252(bytes);
  return decoded;
}

}  // namespace interchange
