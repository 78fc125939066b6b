// Figures: the chart as an SVG picture, with lines and squares as vectors and
// text as text, and a PDF page drawn from that SVG. Only figures show the
// names of the types and a title (FigureSettings); the screen and the PNG
// stay as the stages draw them. Start at chart_svg.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "display/print_figure.h"
#include "graphics/graphics.h"
#include "image/palette.h"

// The longest title in the screen's look, in characters, and the most characters of a type name
// that the screen's look shows (a longer one ends in an ellipsis): a name
// stands in its legend row between the sample and the outer circle, the
// title in the first row to the left of the circle and its scale label.
inline constexpr std::size_t title_max_chars = 30;
inline constexpr std::size_t screen_type_name_chars = 8;

// The chart of the shared state (the places in pos, the codes in rec, the
// pattern's notes) as an SVG picture in `palette`, in the look
// `figure.style` asks for: a print figure (print_figure.h), or the screen,
// with the captions of the files named (the stages caption ifile and ofile),
// in the screen's pixel coordinates, every element where the stages put its
// pixels; with its size in points (for the screen without a width, in pixels).
struct ChartFigure {
  std::string svg;
  FigureSize size;
};
ChartFigure chart_figure(const FigureSettings& figure, const Palette& palette, const std::string& input_name,
                         const std::string& output_name);
std::string chart_svg(const FigureSettings& figure, const Palette& palette, const std::string& input_name,
                      const std::string& output_name);

// What kind of picture a file name asks for, by its extension (any case).
enum class PictureKind { png, svg, pdf };
PictureKind picture_kind_of(std::string_view path);

// Saves the picture `path` asks for by its extension: the screen as a PNG,
// or the chart of the shared state as SVG or PDF, with the screen's palette
// and figure settings; false with the reason in `reason`. Saved, `reason`
// may still hold a note to pass on: a file of the save's own that could not
// be removed again.
bool save_chart_picture(const std::string& path, std::string& reason);

struct FigureTextProblem {
  int line = 0;          // from 1; 0 for the whole text
  std::string what;
};

struct ParsedTypeNames {
  std::array<std::string, 7> names;        // valid when problems is empty
  std::vector<FigureTextProblem> problems;
};

// Reads lines "N=name" (N from 0 to 6, each at most once, a UTF-8 name of
// at most pattern_name_max_chars characters); blank lines are skipped and a
// line may end in CR LF.
ParsedTypeNames parse_type_names(std::string_view bytes);

// Why `title` cannot be a figure's title of at most `max_chars`
// characters; empty when it can.
std::string title_problem(std::string_view title, std::size_t max_chars);
