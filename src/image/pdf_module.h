// The PDF module's interface: the entry point that the loader
// (pdf_page_loader.cpp) finds by name in the module it opens, and that the
// module (pdf/pdf_page_cairo.cpp) defines. Both include this header, so the
// compiler holds the two sides to one type, as window_module.h does for the
// window. It takes and fills pointers, with C linkage, so that dlsym finds it
// by this name.
#pragma once

#include <string>
#include <string_view>

#include "image/pdf_page.h"

// Fills `page` with the PDF that pdf_page_of_svg describes; false, with the
// reason in `error`, when it cannot be made.
extern "C" bool morvilka_pdf_page_of_svg(const std::string_view* svg, const PdfDocument* document, std::string* page,
                                         std::string* error);
