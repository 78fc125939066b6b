// The console font: 8x16 glyphs for printable ASCII, generated from Terminus
// Font (SIL OFL 1.1, see fonts/) by tools/gen_font_table.py.
#pragma once

#include <array>
#include <cstdint>

// One glyph: 16 rows, top first; bit 7 of a row is the leftmost pixel.
using Glyph = std::array<std::uint8_t, 16>;

inline constexpr int first_glyph_code = 32;
inline constexpr int last_glyph_code = 126;

// Glyph of the byte `code`: its own for 32..126, the replacement glyph otherwise.
const Glyph& glyph_for(unsigned char code);
