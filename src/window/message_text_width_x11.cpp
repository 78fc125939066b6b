// The width of a line of the message box on X11 (message_text_width.h). SDL
// draws the box's text with the font set below, measured as here; a display
// or a font set that cannot be had falls back to the estimate
// (message_lines.h).
#include <X11/Xlib.h>

#include <clocale>
#include <memory>
#include <string>
#include <string_view>

#include "window/message_text_width.h"

namespace {

// The font set of SDL's X11 message box (its video/x11/SDL_x11messagebox.c).
constexpr const char* box_font_set = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// The display and the font set, freed in that order's reverse.
struct BoxFont {
  std::unique_ptr<Display, DisplayCloser> display;
  XFontSet font_set = nullptr;
  BoxFont() = default;
  BoxFont(const BoxFont&) = delete;
  BoxFont& operator=(const BoxFont&) = delete;
  BoxFont(BoxFont&&) = delete;
  BoxFont& operator=(BoxFont&&) = delete;
  ~BoxFont() {
    if (font_set != nullptr) XFreeFontSet(display.get(), font_set);
  }
};

// The environment's locale while it lives, as SDL sets it for the box: the
// font set depends on it.
class EnvironmentLocale {
 public:
  EnvironmentLocale() {
    if (const char* current = std::setlocale(LC_ALL, nullptr)) saved_ = current;
    std::setlocale(LC_ALL, "");
  }
  EnvironmentLocale(const EnvironmentLocale&) = delete;
  EnvironmentLocale& operator=(const EnvironmentLocale&) = delete;
  EnvironmentLocale(EnvironmentLocale&&) = delete;
  EnvironmentLocale& operator=(EnvironmentLocale&&) = delete;
  ~EnvironmentLocale() { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_ = "C";
};

}  // namespace

LineWidth box_line_width() {
  auto font = std::make_shared<BoxFont>();
  font->display.reset(XOpenDisplay(nullptr));
  if (font->display) {
    const EnvironmentLocale locale;
    char** missing = nullptr;
    int missing_count = 0;
    char* default_string = nullptr;
    font->font_set = XCreateFontSet(font->display.get(), box_font_set, &missing, &missing_count, &default_string);
    if (missing != nullptr) XFreeStringList(missing);
  }
  if (font->font_set == nullptr) return estimated_width_px;
  return [font](std::string_view line) {
    XRectangle ink{};
    XRectangle logical{};
    Xutf8TextExtents(font->font_set, line.data(), static_cast<int>(line.size()), &ink, &logical);
    return static_cast<int>(logical.width);
  };
}
