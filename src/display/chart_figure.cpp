// The chart as an SVG picture. One pixel of the screen is one unit of the
// picture, and a pixel (x, y) is the unit square from (x, y) to (x + 1,
// y + 1): a one-pixel line runs through pixel centres, a marker's outline is
// a square stroke whose width is one pixel. So every element covers the
// pixels the stages set, and the squares sit at the points the projection
// gives (projection::point_of, the same long double arithmetic). Drawn in the
// stages' order: texts and legend, grid, markers in record order.
#include "display/chart_figure.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>

#include "display/labels_legend.h"
#include "display/position_markers.h"
#include "display/print_figure.h"
#include "display/reference_grid.h"
#include "display/svg_text.h"
#include "graphics/font_8x16.h"
#include "image/pdf_page.h"
#include "model/screen_projection.h"
#include "model/shared_state.h"
#include "model/sidecar.h"
#include "model/utf8_text.h"
#include "os/save.h"
#include "os/source_date.h"

namespace {

// A monospace face whose advance at this size is the console's 8-pixel cell
// (DejaVu Sans Mono: 0.602 em), baseline 12 pixels below a cell's top.
constexpr std::string_view font_family = "DejaVu Sans Mono, monospace";
constexpr std::string_view font_size_px = "13.3";
constexpr int baseline_below_cell_top_px = 12;
constexpr int title_column = 1;
constexpr int title_row = 1;
constexpr int type_name_column = 7;   // after "N =", a blank, the sample and a blank
constexpr double pt_per_mm = 72.0 / 25.4;

// A coordinate of the picture, a whole or a half pixel, written the shortest way.
std::string number(double value) {
  const auto halves = static_cast<long long>(std::lround(value * 2));
  return std::to_string(halves / 2) + (halves % 2 != 0 ? ".5" : "");
}

// Console codes (labels_and_legend_texts) as UTF-8 text of the characters
// their glyphs show, the replacement glyph's for a code without a glyph;
// code page 437 and the replacement all lie below U+10000.
std::string console_text(std::string_view codes) {
  std::string text;
  for (const char c : codes) {
    const char32_t character = console_character(static_cast<unsigned char>(c));
    if (character < 0x80) {
      text += static_cast<char>(character);
    } else if (character < 0x800) {
      text += static_cast<char>(0xC0U | (character >> 6U));
      text += static_cast<char>(0x80U | (character & 0x3FU));
    } else {
      text += static_cast<char>(0xE0U | (character >> 12U));
      text += static_cast<char>(0x80U | ((character >> 6U) & 0x3FU));
      text += static_cast<char>(0x80U | (character & 0x3FU));
    }
  }
  return text;
}

// `text` cut to `most_chars` characters, its last one an ellipsis, when it is longer.
std::string shortened(const std::string& text, std::size_t most_chars) {
  std::string_view rest = text;
  std::size_t length = 0;
  for (std::size_t chars = 0; chars + 1 < most_chars && !rest.empty(); ++chars) {
    const std::size_t char_length = std::max<std::size_t>(printable_char_length(rest), 1);
    rest.remove_prefix(std::min(char_length, rest.size()));
    length += char_length;
  }
  if (printable_chars(text).value_or(text.size()) <= most_chars) return text;
  return text.substr(0, length) + "\u2026";
}

void append_text(std::string& svg, int column, int row, std::string_view utf8) {
  svg += "<text x=\"" + std::to_string((column - 1) * Screen::cell_w_px) + "\" y=\"" +
         std::to_string((row - 1) * Screen::cell_h_px + baseline_below_cell_top_px) + "\">";
  append_escaped(svg, utf8);
  svg += "</text>\n";
}

// The 7x7 square around a point as a stroke through its outer pixel ring,
// filled or not.
void append_square(std::string& svg, int x_px, int y_px, const std::string& stroke, const std::string& fill) {
  const double corner_offset = -marker_half_size_px + 0.5;
  const std::string side = std::to_string(2 * marker_half_size_px);
  svg += "<rect x=\"" + number(x_px + corner_offset) + "\" y=\"" + number(y_px + corner_offset) + "\" width=\"" +
         side + "\" height=\"" + side + "\" fill=\"" + fill + "\" stroke=\"" + stroke + "\"/>\n";
}

void append_pixel(std::string& svg, int x_px, int y_px, const std::string& fill) {
  svg += "<rect x=\"" + std::to_string(x_px) + "\" y=\"" + std::to_string(y_px) +
         "\" width=\"1\" height=\"1\" fill=\"" + fill + "\"/>\n";
}

void append_line(std::string& svg, int x1, int y1, int x2, int y2) {
  svg += "<line x1=\"" + number(x1 + 0.5) + "\" y1=\"" + number(y1 + 0.5) + "\" x2=\"" + number(x2 + 0.5) +
         "\" y2=\"" + number(y2 + 0.5) + "\"/>\n";
}

void append_texts(std::string& svg, const FigureSettings& figure, const Palette& palette, const std::string& input_name,
                  const std::string& output_name) {
  svg += "<g font-family=\"" + std::string(font_family) + "\" font-size=\"" + std::string(font_size_px) +
         "\" fill=\"" + colour_of(palette, Screen::text_colour) + "\" xml:space=\"preserve\">\n";
  if (!figure.title.empty()) append_text(svg, title_column, title_row, figure.title);
  for (const PlacedText& placed : labels_and_legend_texts(input_name, output_name)) {
    append_text(svg, placed.column, placed.row, console_text(placed.text));
  }
  const PatternNotes notes = pattern_notes();
  for (std::size_t type_code = 0; type_code < notes.type_names.size(); ++type_code) {
    if (!notes.type_names.at(type_code)) continue;
    // In the text row of the type's legend line, which holds its sample.
    const int row = legend_sample(static_cast<int>(type_code)).y_px / Screen::cell_h_px + 1;
    append_text(svg, type_name_column, row, shortened(*notes.type_names.at(type_code), screen_type_name_chars));
  }
  svg += "</g>\n";
}

void append_legend_samples(std::string& svg, const Palette& palette) {
  const LegendSample type0 = legend_sample(0);
  append_pixel(svg, type0.x_px, type0.y_px, colour_of(palette, colour::white));
  for (int type_code = 1; type_code <= 6; ++type_code) {
    const LegendSample sample = legend_sample(type_code);
    append_square(svg, sample.x_px, sample.y_px, colour_of(palette, colour::black),
                  colour_of(palette, type_colour(type_code)));
  }
}

// The grid as draw_reference_grid draws it, from the same rules.
void append_grid(std::string& svg, const Palette& palette) {
  const int cx = getmaxx() / 2;
  const int cy = getmaxy() / 2;
  svg += "<g fill=\"none\" stroke=\"" + colour_of(palette, colour::white) + "\" stroke-linecap=\"square\">\n";
  for (const int radius_px : reference_grid_radii()) {
    svg += "<circle cx=\"" + number(cx + 0.5) + "\" cy=\"" + number(cy + 0.5) + "\" r=\"" +
           std::to_string(radius_px) + "\"/>\n";
  }
  for (const GridLine& grid_line : reference_grid_lines()) {
    append_line(svg, grid_line.x1, grid_line.y1, grid_line.x2, grid_line.y2);
  }
  svg += "</g>\n";
}

void append_markers(std::string& svg, const Palette& palette) {
  const std::string black = colour_of(palette, colour::black);
  const std::string white = colour_of(palette, colour::white);
  for (int record = 0; record < position_count; ++record) {
    const projection::Pixel point = projection::point_of(record);
    // Taken as unsigned, every negative code falls out with 7 and above.
    const auto code = static_cast<std::uint16_t>(rec[static_cast<std::size_t>(record)]);
    if (code == 0) {
      append_square(svg, point.x, point.y, black, "none");
      append_pixel(svg, point.x, point.y, white);
    } else if (code <= 6) {
      append_square(svg, point.x, point.y, black, colour_of(palette, type_colour(code)));
    } else {
      append_square(svg, point.x, point.y, white, "none");
    }
  }
}

// Why `text` cannot stand in a figure as `what`, at most `max_chars` long.
std::string figure_text_problem(std::string_view what, std::string_view text, std::size_t max_chars) {
  const std::optional<std::size_t> chars = printable_chars(text);
  if (!chars) return std::string(what) + " is not UTF-8 text without control characters";
  const std::string non_character = non_character_problem(text);
  if (!non_character.empty()) return std::string(what) + non_character;
  if (*chars > max_chars) {
    return std::string(what) + " has " + std::to_string(*chars) + " characters; the figure has room for " +
           std::to_string(max_chars);
  }
  return {};
}

bool ends_with_extension(std::string_view path, std::string_view extension) {
  if (path.size() < extension.size()) return false;
  return std::equal(extension.begin(), extension.end(), path.end() - static_cast<std::ptrdiff_t>(extension.size()),
                    [](char wanted, char given) { return wanted == std::tolower(static_cast<unsigned char>(given)); });
}

}  // namespace

ChartFigure chart_figure(const FigureSettings& figure, const Palette& palette, const std::string& input_name,
                         const std::string& output_name) {
  ChartFigure made;
  if (figure.style == FigureStyle::print) {
    made.svg = print_chart_svg(figure, palette, made.size);
    return made;
  }
  const int width_px = getmaxx() + 1;
  const int height_px = getmaxy() + 1;
  // Without a width asked for, one pixel of the screen is one unit.
  std::string width = std::to_string(width_px);
  std::string height = std::to_string(height_px);
  made.size = {static_cast<double>(width_px), static_cast<double>(height_px)};
  if (figure.width_mm > 0) {
    const double height_mm = figure.width_mm * height_px / width_px;
    width = decimal(figure.width_mm) + "mm";
    height = decimal(height_mm) + "mm";
    made.size = {figure.width_mm * pt_per_mm, height_mm * pt_per_mm};
  }
  std::string& svg = made.svg;
  svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + width + "\" height=\"" + height +
         "\" viewBox=\"0 0 " + std::to_string(width_px) + " " + std::to_string(height_px) + "\">\n";
  if (!figure.title.empty()) {
    svg += "<title>";
    append_escaped(svg, figure.title);
    svg += "</title>\n";
  }
  svg += "<rect width=\"" + std::to_string(width_px) + "\" height=\"" + std::to_string(height_px) + "\" fill=\"" +
         colour_of(palette, Screen::background_colour) + "\"/>\n";
  append_texts(svg, figure, palette, input_name, output_name);
  append_legend_samples(svg, palette);
  append_grid(svg, palette);
  append_markers(svg, palette);
  svg += "</svg>\n";
  return made;
}

std::string chart_svg(const FigureSettings& figure, const Palette& palette, const std::string& input_name,
                      const std::string& output_name) {
  return chart_figure(figure, palette, input_name, output_name).svg;
}

PictureKind picture_kind_of(std::string_view path) {
  if (ends_with_extension(path, ".svg")) return PictureKind::svg;
  if (ends_with_extension(path, ".pdf")) return PictureKind::pdf;
  return PictureKind::png;
}

bool save_chart_picture(const std::string& path, std::string& reason) {
  const PictureKind kind = picture_kind_of(path);
  if (kind == PictureKind::png) return save_screenshot(path, reason);
  const FigureSettings& figure = screen.settings.figure;
  if (figure.blind_spot && !pattern_notes().eye) {
    reason = "cannot mark the blind spot in " + path + ": the eye is not known; give --eye=right or --eye=left";
    return false;
  }
  const ChartFigure made = chart_figure(figure, screen.settings.backend.palette, ifile, ofile);
  std::string error;
  std::optional<std::string> pdf;
  if (kind == PictureKind::pdf) {
    PdfDocument document;
    document.picture_width_pt = made.size.width_pt;
    document.picture_height_pt = made.size.height_pt;
    document.paper = figure.paper;
    // The screen's look keeps its page unless a width asks for the figure's own.
    if (figure.style == FigureStyle::screen && !figure.paper && figure.width_mm <= 0) document.paper = Paper::a4;
    document.title = !figure.title.empty() ? figure.title : pattern_notes().name.value_or("");
    document.creator = "morvilka " MORVILKA_VERSION;
    document.created = os::source_date();
    pdf = pdf_page_of_svg(made.svg, document, error);
    if (!pdf) {
      reason = "cannot make the PDF " + path + ": " + error;
      return false;
    }
  }
  std::string note;
  if (os::replace_file(path, pdf ? *pdf : made.svg, note)) {
    reason = note;
    return true;
  }
  reason = "cannot save the picture " + path + ": " + note + "; name a file in a folder that can be written";
  return false;
}

ParsedTypeNames parse_type_names(std::string_view bytes) {
  ParsedTypeNames parsed;
  std::array<bool, 7> named = {};
  int line_number = 0;
  while (!bytes.empty()) {
    ++line_number;
    const std::size_t end = std::min(bytes.find('\n'), bytes.size());
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    const auto problem = [&](std::string what) { parsed.problems.push_back({line_number, std::move(what)}); };
    if (line.size() < 2 || line[0] < '0' || line[0] > '6' || line[1] != '=') {
      problem("not a line N=name with a type N from 0 to 6");
      continue;
    }
    const auto type_code = static_cast<std::size_t>(line[0] - '0');
    const std::string_view name = line.substr(2);
    if (named.at(type_code)) {
      problem("type " + std::to_string(type_code) + " is named twice");
      continue;
    }
    named.at(type_code) = true;
    if (name.empty()) {
      problem("type " + std::to_string(type_code) + " has no name after =");
      continue;
    }
    const std::string too_long = figure_text_problem("the name", name, pattern_name_max_chars);
    if (!too_long.empty()) {
      problem(too_long);
      continue;
    }
    parsed.names.at(type_code) = std::string(name);
  }
  return parsed;
}

std::string title_problem(std::string_view title, std::size_t max_chars) {
  return figure_text_problem("the title", title, max_chars);
}
