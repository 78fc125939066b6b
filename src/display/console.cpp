// The text console over the pixel screen: 80 columns by 30 rows of 8x16
// cells, a cursor moved by gotoxy, and printf-style output at the cursor in
// colour 7 on colour 0. Each character replaces every pixel of its cell.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "display/font_8x16.h"
#include "display/graphics.h"

namespace {

// Rows 26 to 30 exist but gotoxy cannot reach them; output gets there only by newlines or wrapping
// from a row above.
constexpr int text_rows = 30;
constexpr int gotoxy_max_row = 25;
constexpr int tab_width = 8;

void draw_cell(int column, int row, unsigned char code) {
  const Glyph& glyph = glyph_for(code);
  const int left_px = (column - 1) * Screen::cell_w_px;
  const int top_px = (row - 1) * Screen::cell_h_px;
  for (int dy = 0; dy < Screen::cell_h_px; ++dy) {
    const int y = top_px + dy;
    // A screen whose height is not a multiple of 16 cuts its last row of cells: at 350 lines, row
    // 22 starts at y 336 and shows 14 of its 16 lines.
    if (y >= screen.height_px) break;
    const unsigned bits = glyph[static_cast<std::size_t>(dy)];
    std::uint8_t* out = &screen.pixels[static_cast<std::size_t>(y) * Screen::width_px + static_cast<std::size_t>(left_px)];
    for (int dx = 0; dx < Screen::cell_w_px; ++dx) {
      // Bit 7 of a glyph row is the leftmost pixel.
      out[dx] = ((bits >> (7 - dx)) & 1U) != 0 ? Screen::text_colour : Screen::background_colour;
    }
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
      // Tab stops are columns 1, 9, 17 and so on: column 8 goes to 9, column 9 to 17. From 73 to
      // 80 the result is 81, which wraps. A tab moves the cursor without erasing cells.
      screen.cursor_column = ((screen.cursor_column - 1) / tab_width + 1) * tab_width + 1;
      if (screen.cursor_column > Screen::text_columns) new_line();
      return;
    default:
      break;
  }
  // Nothing scrolls: below row 30 characters are dropped while the cursor keeps counting, until
  // gotoxy brings it back.
  if (screen.cursor_row <= text_rows) draw_cell(screen.cursor_column, screen.cursor_row, code);
  if (++screen.cursor_column > Screen::text_columns) new_line();
}

}  // namespace

void gotoxy(int column, int row) {
  // A position out of range is ignored whole, so the next output continues at the old cursor.
  if (column < 1 || column > Screen::text_columns || row < 1 || row > gotoxy_max_row) return;
  screen.cursor_column = column;
  screen.cursor_row = row;
}

void put_text(const char* text) {
  for (const char* c = text; *c != '\0'; ++c) put_character(static_cast<unsigned char>(*c));
}

int gprintf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list args_again;
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_copy(args_again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) {
    va_end(args_again);
    return length;
  }
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args_again);
  va_end(args_again);
  text.pop_back();
  // Write every byte, embedded zeros included, as the console would.
  for (const char c : text) put_character(static_cast<unsigned char>(c));
  return length;
}
