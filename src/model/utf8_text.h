// UTF-8 text from outside (a table, a file of names, a file's name): its
// characters, decoded strictly, and which of them may be shown as they are.
// Start at utf8_character_at.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// One character of UTF-8 text: its length in bytes and its code point.
struct Utf8Character {
  std::size_t length = 0;   // 0: no well-formed character
  char32_t code_point = 0;
};

// The character at the start of `text`: an ASCII byte (control characters
// too), or a well-formed UTF-8 sequence of 2 to 4 bytes (no overlong form,
// UTF-16 surrogate or code point past U+10FFFF); length 0 for anything else:
// a byte that begins no character, or a sequence cut short.
Utf8Character utf8_character_at(std::string_view text);

// The length in bytes of the printable character at the start of `text`: 1
// for a printable ASCII character, 2 to 4 for a well-formed UTF-8 sequence
// (no overlong form, UTF-16 surrogate, C1 control or code point past
// U+10FFFF); 0 for anything else: a control character, DEL, a byte that
// begins no character, or a sequence cut short.
std::size_t printable_char_length(std::string_view text);

// The number of characters of `text` when every one of them is printable.
std::optional<std::size_t> printable_chars(std::string_view text);
// Appends the UTF-8 form of a code point up to U+10FFFF (no surrogate).
void append_utf8(std::string& text, char32_t code_point);

// " holds U+FFFE, ..." for the first of Unicode's 66 non-characters in
// `text` (U+FDD0 to U+FDEF and the last two of every plane), which an SVG
// cannot hold; empty when it holds none.
std::string non_character_problem(std::string_view text);
