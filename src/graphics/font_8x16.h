// The console font: 8x16 glyphs for printable ASCII and for the upper half of
// code page 437, the PC character set; generated from Terminus Font (SIL OFL
// 1.1, see fonts/) by tools/gen_font_table.py.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

// One glyph: 16 rows, top first; bit 7 of a row is the leftmost pixel.
using Glyph = std::array<std::uint8_t, 16>;

inline constexpr int first_glyph_code = 32;
inline constexpr int last_glyph_code = 126;
inline constexpr int first_upper_code = 128;
inline constexpr int last_upper_code = 255;

// Glyph of the byte `code`: its own for 32..126 and for each code 128..255
// whose code page 437 character the font has, the replacement glyph otherwise.
const Glyph& glyph_for(unsigned char code);

// The code whose glyph shows the character `code_point`: the code itself for
// printable ASCII, its code page 437 code for a character of the upper half
// that the font has; none for every other character, control characters too.
std::optional<unsigned char> console_code_for(char32_t code_point);

// The character that the glyph of the byte `code` shows, as glyph_for picks
// it: the replacement glyph's own character for a code without a glyph.
char32_t console_character(unsigned char code);
