// pdf_page_of_svg: opens the PDF module (pdf/pdf_page_cairo.cpp, the only
// code that links librsvg and cairo) when a PDF is asked for, so that every
// other run starts without loading them. The module's entry point is
// declared in pdf_module.h.
#include <memory>
#include <string>

#include "image/pdf_module.h"
#include "image/pdf_page.h"
#include "os/module.h"

namespace {

using PdfPageOfSvg = decltype(&morvilka_pdf_page_of_svg);

}  // namespace

std::optional<std::string> pdf_page_of_svg(std::string_view svg, const PdfDocument& document, std::string& error) {
  error = "the PDF module " MORVILKA_PDF_MODULE " is not installed";
  // Loaded with RTLD_NODELETE (os/module.cpp), so that the exit handlers
  // its libraries register stay there after it is closed.
  const std::unique_ptr<os::SharedModule> module = os::open_program_module(MORVILKA_PDF_MODULE, error);
  if (!module) return std::nullopt;
  const auto draw = reinterpret_cast<PdfPageOfSvg>(module->symbol("morvilka_pdf_page_of_svg"));
  if (draw == nullptr) {
    error = MORVILKA_PDF_MODULE " is not a morvilka PDF module";
    return std::nullopt;
  }
  std::string page;
  if (!draw(&svg, &document, &page, &error)) return std::nullopt;
  return page;
}
