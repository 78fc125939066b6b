// A PDF page drawn from an SVG picture: the picture centred on the page with
// margins, vector throughout, its fonts embedded. The SVG is the one source
// of a figure, so the PDF cannot show anything the SVG does not.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class Paper { a4, letter };

struct NamedPaper {
  std::string_view name;
  Paper paper = Paper::a4;
};

// The paper sizes the command line can name, the default first.
inline constexpr NamedPaper named_papers[] = {{"a4", Paper::a4}, {"letter", Paper::letter}};

// The bytes of a one-page PDF of `paper` showing the picture `svg`, whose
// size is `width_px` by `height_px`; nullopt with a reason in `error` when
// the picture cannot be read or the page not made (and in a build without
// the PDF library).
std::optional<std::string> pdf_page_of_svg(std::string_view svg, int width_px, int height_px, Paper paper,
                                           std::string& error);
