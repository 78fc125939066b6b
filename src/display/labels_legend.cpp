// The fixed texts of the chart screen (credit block, scale labels, the two
// file captions) and the legend with a sample marker of each type. Drawn
// first, so the grid and the markers go over these texts where they meet.
#include "display/labels_legend.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/position_markers.h"
#include "graphics/font_8x16.h"
#include "graphics/graphics.h"
#include "model/shared_state.h"
#include "model/utf8_text.h"

namespace {

struct TextAt {
  int column = 0;
  int row = 0;
  const char* text = "";
};

constexpr TextAt credit_lines[] = {
    {6, 4, "morvilka " MORVILKA_VERSION},
    {1, 5, "position types"},
    {1, 6, "+- 0-6 Esc=save"},
};

// Scale labels where each circle meets its axis; the lower vertical ones follow.
constexpr TextAt scale_labels[] = {
    {10, 16, "30"}, {21, 16, "20"}, {31, 16, "10"}, {49, 16, "10"}, {59, 16, "20"}, {70, 16, "30"},
    {40, 1, "30"},  {40, 6, "20"},  {40, 11, "10"}, {40, 20, "10"},
};

constexpr int sample_left_px = 32;
constexpr int sample_right_px = 38;
constexpr int sample_seed_x_px = 35;
constexpr int type0_sample_y_px = 359;
constexpr int row_h_px = 16;
constexpr int legend_type0_row = 23;   // text row of "0 =", counted from 1
constexpr int legend_type_count = 7;
// The lower "20" of the vertical axis, and the "30" under it in the last row,
// which the cursor cannot reach.
constexpr TextAt lower_vertical_label = {40, 25, "20"};
constexpr TextAt bottom_vertical_label = {40, 30, "30"};
constexpr int input_caption_row = 1;
constexpr int output_caption_row = 2;
constexpr int caption_column = 60;

// The captions were laid out for names of at most 19 characters, which wrap
// past column 80 from 15 on. A longer name keeps its end, the file's own
// name, behind a cut mark, in the 14 cells from "IFile: " at column 60 to
// column 80, so that nothing runs on under the status lines; the window
// title shows it whole.
constexpr std::size_t caption_name_chars = 19;
constexpr std::string_view cut_mark = "...";
constexpr std::size_t cut_name_chars = 14;

constexpr char unshown_character = '?';

}  // namespace

// Names come as UTF-8; the console shows code page 437. Each character of
// the name becomes the console code that shows it, or '?' when the font has
// no such character (control characters too); so does every byte that is not
// part of a well-formed UTF-8 character. One code per character, so that the
// caption's length is the name's length in characters.
std::string console_text(std::string_view name) {
  std::string shown;
  while (!name.empty()) {
    const Utf8Character character = utf8_character_at(name);
    const std::optional<unsigned char> code =
        character.length == 0 ? std::nullopt : console_code_for(character.code_point);
    shown += code ? static_cast<char>(*code) : unshown_character;
    name.remove_prefix(std::max<std::size_t>(character.length, 1));
  }
  return shown;
}

namespace {

std::string caption_name(const std::string& name) {
  std::string shown = console_text(name);
  if (shown.size() <= caption_name_chars) return shown;
  return std::string(cut_mark) + shown.substr(shown.size() - (cut_name_chars - cut_mark.size()));
}

// `text` as the console lays it out from (column, row): a line longer than
// the rest of its row goes on at column 1 of the next.
void place_text(std::vector<PlacedText>& placed, int column, int row, std::string_view text) {
  while (!text.empty()) {
    const int room_cells = Screen::text_columns - column + 1;
    const auto room = static_cast<std::size_t>(room_cells);
    placed.push_back({column, row, std::string(text.substr(0, room))});
    text.remove_prefix(std::min(room, text.size()));
    column = 1;
    ++row;
  }
}

}  // namespace

std::vector<PlacedText> labels_and_legend_texts(const std::string& input_name, const std::string& output_name) {
  std::vector<PlacedText> placed;
  for (const TextAt& line : credit_lines) place_text(placed, line.column, line.row, line.text);
  for (const TextAt& label : scale_labels) place_text(placed, label.column, label.row, label.text);
  for (const TextAt& label : {lower_vertical_label, bottom_vertical_label}) {
    place_text(placed, label.column, label.row, label.text);
  }
  place_text(placed, caption_column, input_caption_row, "IFile: " + caption_name(input_name));
  place_text(placed, caption_column, output_caption_row, "OFile: " + caption_name(output_name));
  place_text(placed, 1, legend_type0_row - 1, "Legend:");
  for (int type_code = 0; type_code < legend_type_count; ++type_code) {
    place_text(placed, 1, legend_type0_row + type_code, std::to_string(type_code) + " =");
  }
  return placed;
}

LegendSample legend_sample(int type_code) {
  return {sample_seed_x_px, type0_sample_y_px + row_h_px * type_code};
}

std::optional<int> legend_type_at(int x_px, int y_px) {
  if (x_px < 0 || x_px > sample_right_px || y_px < 0) return std::nullopt;
  const int type_code = y_px / row_h_px + 1 - legend_type0_row;
  if (type_code < 0 || type_code >= legend_type_count) return std::nullopt;
  return type_code;
}

StageStatus draw_labels_and_legend() {
  for (const TextAt& line : credit_lines) {
    gotoxy(line.column, line.row);
    gprintf("%s", line.text);
  }

  for (const TextAt& label : scale_labels) {
    gotoxy(label.column, label.row);
    gprintf("%s", label.text);
  }
  // Row 30 is out of the cursor's reach: five newlines from row 25, then
  // four tabs and seven blanks to column 40.
  gotoxy(lower_vertical_label.column, lower_vertical_label.row);
  gprintf("%s\n\n\n\n\n", lower_vertical_label.text);
  gprintf("\t\t\t\t       30");

  gotoxy(caption_column, input_caption_row);
  gprintf("IFile: %s\n", caption_name(ifile).c_str());
  gotoxy(caption_column, output_caption_row);
  gprintf("OFile: %s\n", caption_name(ofile).c_str());

  gotoxy(1, legend_type0_row - 1);
  gprintf("Legend:\n");
  for (int type_code = 0; type_code < legend_type_count; ++type_code) gprintf("%d =\n", type_code);

  putpixel(sample_seed_x_px, type0_sample_y_px, colour::white);
  for (int type_code = 1; type_code < legend_type_count; ++type_code) {
    const int colour = type_colour(type_code);
    const int top_px = type0_sample_y_px - 3 + row_h_px * type_code;
    setfillstyle(1, colour);
    setcolor(colour);
    rectangle(sample_left_px, top_px, sample_right_px, top_px + 6);
    floodfill(sample_seed_x_px, top_px + 3, colour);
    setcolor(colour::black);
    rectangle(sample_left_px, top_px, sample_right_px, top_px + 6);
  }
  return stage_ok;
}
