// The web page's build has no PDF library; its pictures are SVG and PNG.
#include "image/pdf_page.h"

std::optional<std::string> pdf_page_of_svg(std::string_view /*svg*/, const PdfDocument& /*document*/,
                                           std::string& error) {
  error = "this build makes no PDF files";
  return std::nullopt;
}
