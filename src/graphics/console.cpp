// The text console over the pixel screen: 80 columns by 30 rows of 8x16
// cells, a cursor moved by gotoxy, and printf-style output at the cursor in
// colour 7 on colour 0. Each character replaces every pixel of its cell.
#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/font_8x16.h"
#include "graphics/graphics.h"

namespace {

constexpr int text_rows = 30;
constexpr int gotoxy_max_row = 25;
constexpr int tab_width = 8;

// The eight pixels of one glyph row for each bit pattern, so that a row is
// one copy instead of eight bit tests.
using CellRow = std::array<std::uint8_t, Screen::cell_w_px>;
using CellRows = std::array<CellRow, 256>;

constexpr CellRows make_cell_rows() {
  CellRows rows{};
  for (std::size_t bits = 0; bits < rows.size(); ++bits) {
    for (std::size_t dx = 0; dx < rows[bits].size(); ++dx) {
      rows[bits][dx] = ((bits >> (7U - dx)) & 1U) != 0 ? Screen::text_colour : Screen::background_colour;
    }
  }
  return rows;
}

constexpr CellRows cell_rows = make_cell_rows();

void draw_cell(int column, int row, unsigned char code) {
  const Glyph& glyph = glyph_for(code);
  const int left_px = (column - 1) * Screen::cell_w_px;
  const int top_px = (row - 1) * Screen::cell_h_px;
  const int rows_on_screen = std::min(Screen::cell_h_px, screen.height_px - top_px);
  for (int dy = 0; dy < rows_on_screen; ++dy) {
    const std::size_t start =
        static_cast<std::size_t>(top_px + dy) * Screen::width_px + static_cast<std::size_t>(left_px);
    std::memcpy(&screen.pixels[start], cell_rows[glyph[static_cast<std::size_t>(dy)]].data(), Screen::cell_w_px);
  }
  screen.mark_dirty(left_px, top_px, left_px + Screen::cell_w_px - 1, top_px + Screen::cell_h_px - 1);
}

void new_line() {
  screen.cursor_column = 1;
  ++screen.cursor_row;
}

void put_character(unsigned char code) {
  switch (code) {
    case '\n':
      new_line();
      return;
    case '\r':
      screen.cursor_column = 1;
      return;
    case '\t':
      screen.cursor_column = ((screen.cursor_column - 1) / tab_width + 1) * tab_width + 1;
      if (screen.cursor_column > Screen::text_columns) new_line();
      return;
    default:
      break;
  }
  if (screen.cursor_row <= text_rows) draw_cell(screen.cursor_column, screen.cursor_row, code);
  if (++screen.cursor_column > Screen::text_columns) new_line();
}

}  // namespace

void gotoxy(int column, int row) {
  if (column < 1 || column > Screen::text_columns || row < 1 || row > gotoxy_max_row) return;
  screen.cursor_column = column;
  screen.cursor_row = row;
}

int gprintf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list args_again;
  va_copy(args_again, args);
  // Status lines and labels fit the stack buffer; only longer text is formatted twice.
  std::array<char, 256> buffer{};
  const int length = std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  if (length < 0) {
    va_end(args_again);
    return length;
  }
  std::string long_text;
  const char* text = buffer.data();
  if (static_cast<std::size_t>(length) >= buffer.size()) {
    long_text.assign(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(long_text.data(), long_text.size(), format, args_again);
    text = long_text.data();
  }
  va_end(args_again);
  // Write every byte, embedded zeros included, as the console would.
  for (int i = 0; i < length; ++i) put_character(static_cast<unsigned char>(text[i]));
  return length;
}
