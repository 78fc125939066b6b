// A PDF page drawn from an SVG picture: the page of the picture's own size,
// or the picture centred on a paper with margins; vector throughout, its
// fonts embedded. The SVG is the one source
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

// What the page is and what the document says of itself.
struct PdfDocument {
  double picture_width_pt = 0.0;    // the picture's size; on a paper only its shape counts
  double picture_height_pt = 0.0;
  std::optional<Paper> paper;       // the picture centred inside margins; none: a page of its own size
  std::string title;                // empty: none
  std::string creator;
  std::string created;              // "YYYY-MM-DDThh:mm:ssZ"; empty: the time of the run
};

// The bytes of a one-page PDF showing the picture `svg`; nullopt with a
// reason in `error` when the picture cannot be read or the page not made
// (and in a build without the PDF library).
std::optional<std::string> pdf_page_of_svg(std::string_view svg, const PdfDocument& document, std::string& error);
