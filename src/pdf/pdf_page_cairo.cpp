// The PDF module, loaded by image/pdf_page_loader.cpp when a PDF is asked
// for: librsvg draws the SVG onto a cairo PDF surface, which embeds (subsets
// of) the fonts the text is set in, with the document's title, creator and
// date. The page is held in memory so that the
// program can save it safely like any other file.
#include "image/pdf_module.h"
#include "image/pdf_page.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Page sizes in PostScript points (1/72 inch).
struct PageSize {
  double width_pt = 0.0;
  double height_pt = 0.0;
};
constexpr PageSize a4_pt = {595.2756, 841.8898};   // 210 x 297 mm
constexpr PageSize letter_pt = {612.0, 792.0};     // 8.5 x 11 inches
constexpr double margin_pt = 72.0 * 20.0 / 25.4;   // 20 mm on every side

struct GObjectUnref {
  void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct CairoSurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoDestroy {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::optional<std::string> draw_pdf_page(std::string_view svg, const PdfDocument& document, std::string& error) {
  GError* raw_error = nullptr;
  const std::unique_ptr<RsvgHandle, GObjectUnref> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &raw_error));
  const std::unique_ptr<GError, GErrorFree> read_error(raw_error);
  if (!handle) {
    error = std::string("the picture cannot be read: ") + (read_error ? read_error->message : "no reason given");
    return std::nullopt;
  }

  const double width_pt = document.picture_width_pt;
  const double height_pt = document.picture_height_pt;
  PageSize page = {width_pt, height_pt};
  if (document.paper) page = *document.paper == Paper::letter ? letter_pt : a4_pt;
  std::string bytes;
  {
    const std::unique_ptr<cairo_surface_t, CairoSurfaceDestroy> surface(
        cairo_pdf_surface_create_for_stream(append_bytes, &bytes, page.width_pt, page.height_pt));
    const std::pair<cairo_pdf_metadata_t, const std::string*> metadata[] = {
        {CAIRO_PDF_METADATA_TITLE, &document.title},
        {CAIRO_PDF_METADATA_CREATOR, &document.creator},
        {CAIRO_PDF_METADATA_CREATE_DATE, &document.created},
    };
    for (const auto& [key, value] : metadata) {
      if (!value->empty()) cairo_pdf_surface_set_metadata(surface.get(), key, value->c_str());
    }
    const std::unique_ptr<cairo_t, CairoDestroy> cr(cairo_create(surface.get()));
    RsvgRectangle viewport = {0, 0, page.width_pt, page.height_pt};
    if (document.paper) {
      // The widest picture that fits inside the margins keeps its
      // proportions, centred both ways.
      const double fit_w_pt = page.width_pt - 2 * margin_pt;
      const double fit_h_pt = page.height_pt - 2 * margin_pt;
      const double scale = std::min(fit_w_pt / width_pt, fit_h_pt / height_pt);
      viewport = {(page.width_pt - scale * width_pt) / 2, (page.height_pt - scale * height_pt) / 2, scale * width_pt,
                  scale * height_pt};
    }
    GError* raw_draw_error = nullptr;
    const bool drawn = rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &raw_draw_error) != FALSE;
    const std::unique_ptr<GError, GErrorFree> draw_error(raw_draw_error);
    if (!drawn) {
      error = std::string("the picture cannot be drawn: ") + (draw_error ? draw_error->message : "no reason given");
      return std::nullopt;
    }
    cairo_show_page(cr.get());
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
      error = std::string("the page cannot be made: ") + cairo_status_to_string(cairo_surface_status(surface.get()));
      return std::nullopt;
    }
  }
  return bytes;
}

}  // namespace

// The module's entry point (image/pdf_module.h).
extern "C" bool morvilka_pdf_page_of_svg(const std::string_view* svg, const PdfDocument* document, std::string* page,
                                         std::string* error) {
  std::optional<std::string> drawn = draw_pdf_page(*svg, *document, *error);
  if (!drawn) return false;
  *page = std::move(*drawn);
  return true;
}
