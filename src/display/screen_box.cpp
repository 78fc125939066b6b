// The box over the chart (screen_box.h): laid out in text cells of the
// console font, drawn with the graphics operations, and taken away again
// from a copy of the pixels it covered.
#include "display/screen_box.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "display/labels_legend.h"
#include "graphics/font_8x16.h"
#include "graphics/graphics.h"

namespace {

constexpr int text_columns = 60;            // the longest line of text, in characters
constexpr int edge_px = 8;                  // the least room between the box and the screen's edge
constexpr int margin_px = 8;                // inside the box, around the text and the buttons
// Two pixels above and two below a line of text: the bar starts at the box's top + 1 and draw
// writes the title at top + 3.
constexpr int bar_h_px = Screen::cell_h_px + 4;
constexpr int button_h_px = Screen::cell_h_px + 4;
constexpr int button_gap_px = 16;
constexpr int button_padding_px = Screen::cell_w_px;

constexpr int body_colour = colour::light_grey;
constexpr int border_colour = colour::white;
constexpr int bar_colour = 1;   // blue
constexpr int bar_text_colour = colour::white;
constexpr int text_colour = colour::black;
constexpr int button_colour = colour::white;
constexpr int button_text_colour = colour::black;

// Takes console codes, one byte a character; UTF-8 text would be measured too wide wherever a
// character has several bytes.
int text_w_px(std::string_view text) { return static_cast<int>(text.size()) * Screen::cell_w_px; }

// The lines of `text` (UTF-8), as console codes, each at most `columns`
// characters: each paragraph broken between words, a word longer than a
// line where the line ends.
std::vector<std::string> broken_into_lines(std::string_view text, std::size_t columns) {
  std::vector<std::string> lines;
  for (;;) {
    const std::size_t paragraph_end = std::min(text.find('\n'), text.size());
    const std::string paragraph = console_text(text.substr(0, paragraph_end));
    // Every paragraph starts a line of its own, even an empty one, so blank lines and a newline at
    // the very end are kept, and empty text gives one empty line.
    lines.emplace_back();
    std::string_view rest = paragraph;
    while (!rest.empty()) {
      // Spaces side by side yield empty words, which the inner loop skips, so they count as one
      // space.
      const std::size_t end = std::min(rest.find(' '), rest.size());
      std::string_view word = rest.substr(0, end);
      rest.remove_prefix(std::min(end + 1, rest.size()));
      while (!word.empty()) {
        // Taken anew on each pass, since emplace_back may move the strings and leave an earlier
        // reference dangling.
        std::string& line = lines.back();
        // The 1 is the space before the word. With 60 columns, a line of 55 characters still takes
        // a word of 4 (60 in all), but a word of 5 would make 61 and starts a new line.
        if (!line.empty() && line.size() + 1 + word.size() > columns) {
          lines.emplace_back();
          continue;
        }
        if (!line.empty()) line += ' ';
        // A word is cut here only when it is longer than a whole line, and then always from the
        // start of one: 130 characters in 60 columns become 60, 60 and 10. `columns` must be above
        // 0, or the room would stay 0 and the loop would not end.
        const std::size_t room = columns - line.size();
        line += word.substr(0, room);
        word.remove_prefix(std::min(room, word.size()));
        if (!word.empty()) lines.emplace_back();
      }
    }
    if (paragraph_end == text.size()) return lines;
    text.remove_prefix(paragraph_end + 1);
  }
}

struct PlacedButton {
  PixelRect rect;
  std::string label;
};

// Where everything of the box goes on the screen.
struct BoxLayout {
  PixelRect box;
  std::string title;
  std::vector<std::string> lines;
  int text_top_px = 0;
  std::vector<PlacedButton> buttons;
};

int button_w_px(const std::string& label) { return text_w_px(label) + 2 * button_padding_px; }

using ButtonRows = std::vector<std::vector<std::string>>;

// The button labels in rows no wider than `row_w_px`.
ButtonRows in_rows(const std::vector<std::string>& labels, int row_w_px) {
  ButtonRows rows;
  int used_px = 0;
  for (const std::string& label : labels) {
    // No gap before the first button of a row.
    const int gap_px = rows.empty() || rows.back().empty() ? 0 : button_gap_px;
    // In a row of 300 px, buttons of 120, 120 and 100 px use 120, then 256 with the gap of 16; the
    // third would need 372 and opens a second row.
    if (rows.empty() || used_px + gap_px + button_w_px(label) > row_w_px) {
      rows.emplace_back();
      used_px = 0;
    } else {
      used_px += gap_px;
    }
    rows.back().push_back(label);
    used_px += button_w_px(label);
  }
  return rows;
}

// Each row brings the margin below it, so the last one also keeps the buttons off the box's lower
// border.
int rows_h_px(const ButtonRows& rows) { return static_cast<int>(rows.size()) * (button_h_px + margin_px); }

// Each row of buttons centred on the box, the first at `top_px`.
void place_buttons(BoxLayout& layout, const ButtonRows& rows, int top_px) {
  // right_px is the last pixel inside the box, hence the 1: a box from 100 to 299 has its centre
  // at 200.
  const int centre_x = (layout.box.left_px + layout.box.right_px + 1) / 2;
  int y = top_px;
  for (const std::vector<std::string>& row : rows) {
    // Starting one gap below zero leaves n - 1 gaps for n buttons.
    int w_px = -button_gap_px;
    for (const std::string& label : row) w_px += button_w_px(label) + button_gap_px;
    int x = centre_x - w_px / 2;
    for (const std::string& label : row) {
      // Buttons are added in the order of ScreenBox::buttons, across the rows too; wait_for_answer
      // relies on this when it returns an index into layout.buttons as the answer.
      layout.buttons.push_back({PixelRect{x, y, x + button_w_px(label) - 1, y + button_h_px - 1}, label});
      x += button_w_px(label) + button_gap_px;
    }
    y += button_h_px + margin_px;
  }
}

// Works out the width first, from the title, the buttons and the broken text, because the button
// rows depend on it; the rows then settle how much height is left for text.
BoxLayout lay_out(const ScreenBox& box) {
  BoxLayout layout;
  // The 2 is the border, one pixel on each side.
  const int widest_inner_px = Screen::width_px - 2 * edge_px - 2 - 2 * margin_px;
  const auto columns = static_cast<std::size_t>(std::min(text_columns, widest_inner_px / Screen::cell_w_px));
  // Cut after the conversion to console codes, so that the cut cannot split a UTF-8 character.
  layout.title = console_text(box.title).substr(0, columns);
  layout.lines = broken_into_lines(box.text, columns);
  std::vector<std::string> labels;
  int buttons_w_px = -button_gap_px;
  for (const BoxButton& button : box.buttons) {
    // The two columns left free are the button's padding, so even the longest label makes a button
    // that fits in a row by itself.
    labels.push_back(console_text(button.label).substr(0, columns - 2));
    buttons_w_px += button_w_px(labels.back()) + button_gap_px;
  }
  // Buttons too wide for one row widen the box only up to the limit; in_rows then wraps them.
  // Without buttons the sum is negative and the title's width wins.
  int inner_w_px = std::max(text_w_px(layout.title), std::min(buttons_w_px, widest_inner_px));
  for (const std::string& text_line : layout.lines) inner_w_px = std::max(inner_w_px, text_w_px(text_line));
  const ButtonRows rows = in_rows(labels, inner_w_px);
  const int box_w_px = inner_w_px + 2 * margin_px + 2;
  layout.box.left_px = (Screen::width_px - box_w_px) / 2;
  layout.box.right_px = layout.box.left_px + box_w_px - 1;

  // Lines that do not fit the screen's height are dropped from the end.
  const int fixed_h_px = 1 + bar_h_px + margin_px + margin_px + rows_h_px(rows) + 1;
  // Held at 0 because a negative count would turn into a huge size in the casts below.
  const int room_lines = std::max(0, (screen.height_px - 2 * edge_px - fixed_h_px) / Screen::cell_h_px);
  if (layout.lines.size() > static_cast<std::size_t>(room_lines)) {
    layout.lines.resize(static_cast<std::size_t>(room_lines));
  }
  const int text_h_px = static_cast<int>(layout.lines.size()) * Screen::cell_h_px;
  const int box_h_px = fixed_h_px + text_h_px;
  layout.box.top_px = std::max(0, (screen.height_px - box_h_px) / 2);
  layout.box.bottom_px = layout.box.top_px + box_h_px - 1;
  layout.text_top_px = layout.box.top_px + 1 + bar_h_px + margin_px;
  place_buttons(layout, rows, layout.text_top_px + text_h_px + margin_px);
  return layout;
}

void fill(const PixelRect& rect, int colour) {
  setcolor(colour);
  for (int y = rect.top_px; y <= rect.bottom_px; ++y) line(rect.left_px, y, rect.right_px, y);
}

// Paints whole cells, paper as well as ink, so nothing underneath shows through. Bit 7 of a glyph
// row is its leftmost pixel: a row of 0x81 inks the first and the last of eight.
void write_text(int left_px, int top_px, std::string_view text, int ink, int paper) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Through unsigned char, since codes above 127 may be negative as plain char.
    const Glyph& glyph = glyph_for(static_cast<unsigned char>(text[i]));
    const int cell_left_px = left_px + static_cast<int>(i) * Screen::cell_w_px;
    for (int dy = 0; dy < Screen::cell_h_px; ++dy) {
      const unsigned bits = glyph[static_cast<std::size_t>(dy)];
      for (int dx = 0; dx < Screen::cell_w_px; ++dx) {
        putpixel(cell_left_px + dx, top_px + dy, ((bits >> (7U - static_cast<unsigned>(dx))) & 1U) != 0 ? ink : paper);
      }
    }
  }
}

// Paints from back to front: the body would cover the border, the bar and the texts if it came
// later. The bar stays one pixel inside the border.
void draw(const BoxLayout& layout) {
  const PixelRect& box = layout.box;
  fill(box, body_colour);
  setcolor(border_colour);
  rectangle(box.left_px, box.top_px, box.right_px, box.bottom_px);
  fill(PixelRect{box.left_px + 1, box.top_px + 1, box.right_px - 1, box.top_px + bar_h_px}, bar_colour);
  const int text_left_px = box.left_px + 1 + margin_px;
  write_text(text_left_px, box.top_px + 3, layout.title, bar_text_colour, bar_colour);
  int y = layout.text_top_px;
  for (const std::string& text_line : layout.lines) {
    write_text(text_left_px, y, text_line, text_colour, body_colour);
    y += Screen::cell_h_px;
  }
  for (const PlacedButton& button : layout.buttons) {
    const PixelRect& rect = button.rect;
    fill(rect, button_colour);
    setcolor(button_text_colour);
    rectangle(rect.left_px, rect.top_px, rect.right_px, rect.bottom_px);
    write_text(rect.left_px + button_padding_px, rect.top_px + 2, button.label, button_text_colour, button_colour);
  }
}

// The pixels under the box, row by row, to put back.
struct Covered {
  PixelRect rect;
  std::vector<std::uint8_t> pixels;
};

// Must run before draw. The pixels are stored in the order in which put_back walks the rectangle,
// so the two loops have to stay alike.
Covered copy_of(const PixelRect& rect) {
  Covered covered{rect, {}};
  for (int y = rect.top_px; y <= rect.bottom_px; ++y) {
    for (int x = rect.left_px; x <= rect.right_px; ++x) covered.pixels.push_back(screen.at(x, y));
  }
  return covered;
}

void put_back(const Covered& covered) {
  std::size_t i = 0;
  for (int y = covered.rect.top_px; y <= covered.rect.bottom_px; ++y) {
    for (int x = covered.rect.left_px; x <= covered.rect.right_px; ++x) putpixel(x, y, covered.pixels[i++]);
  }
}

bool inside(const PixelRect& rect, int x_px, int y_px) {
  return x_px >= rect.left_px && x_px <= rect.right_px && y_px >= rect.top_px && y_px <= rect.bottom_px;
}

// Keys are looked up in `box`, presses in the rectangles of `layout`, so both must describe the
// same buttons.
BoxAnswer wait_for_answer(const ScreenBox& box, const BoxLayout& layout) {
  for (;;) {
    const Input input = read_input();
    if (input.kind == Input::Kind::pointer) {
      if (input.pointer != PointerKind::left_button) continue;
      for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
        if (inside(layout.buttons[i].rect, input.x_px, input.y_px)) return BoxAnswer{i, 0, false};
      }
      continue;
    }
    if (input.kind != Input::Kind::key) continue;
    // Codes of such keys are not compared with the buttons' keys, so they always close the box
    // without a button.
    if (input.key_code == 0) {
      // A key of two codes is one key: its scan code follows at once.
      const Input second = read_input();
      return BoxAnswer{std::nullopt, second.kind == Input::Kind::key ? second.key_code : 0, true};
    }
    // If two buttons share a key code, the first one is pressed.
    for (std::size_t i = 0; i < box.buttons.size(); ++i) {
      const std::vector<int>& keys = box.buttons[i].key_codes;
      if (std::find(keys.begin(), keys.end(), input.key_code) != keys.end()) return BoxAnswer{i, 0, false};
    }
    return BoxAnswer{std::nullopt, input.key_code, false};
  }
}

}  // namespace

BoxAnswer ask_in_box(const ScreenBox& box) {
  const BoxLayout layout = lay_out(box);
  const Covered covered = copy_of(layout.box);
  // Drawing the box changes the draw colour, which the chart's own drawing may still count on.
  const int colour_before = screen.draw_colour;
  draw(layout);
  // Set only while the box waits; morvilka_page_nearest_marker reads it so that a tap on the box
  // does not select a marker beneath.
  screen.box = layout.box;
  const BoxAnswer answer = wait_for_answer(box, layout);
  screen.box = PixelRect{};
  put_back(covered);
  screen.draw_colour = colour_before;
  return answer;
}
