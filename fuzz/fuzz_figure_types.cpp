// Any bytes as a --types file: either problems, each on a line of the file,
// or names that glibc's own UTF-8 decoder reads as text without control
// characters, of at most the longest name; and the figure drawn with them,
// in either look, escapes every name, so that each & in it begins an entity.
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <string>
#include <string_view>

#include "display/chart_figure.h"
#include "fuzz_support.h"
#include "graphics/graphics.h"
#include "model/screen_projection.h"
#include "model/shared_state.h"
#include "model/sidecar.h"

namespace {

// The characters of `name` by glibc's decoder; -1 when it is not UTF-8 text
// without control characters.
long glibc_chars(const std::string& name) {
  std::mbstate_t state{};
  long chars = 0;
  for (std::size_t i = 0; i < name.size(); ++chars) {
    wchar_t wide = 0;
    const std::size_t used = std::mbrtowc(&wide, name.data() + i, name.size() - i, &state);
    if (used == 0 || used > name.size() - i || std::iswcntrl(static_cast<wint_t>(wide)) != 0) return -1;
    i += used;
  }
  return chars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool prepared = [] {
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) std::abort();
    allocate_state_for_fuzzing();
    reset_screen(ScreenSettings{});
    compute_screen_offsets();
    return true;
  }();
  static_cast<void>(prepared);

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ParsedTypeNames parsed = parse_type_names(bytes);
  const long line_count = static_cast<long>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
  for (const FigureTextProblem& problem : parsed.problems) {
    if (problem.line < 1 || problem.line > line_count || problem.what.empty()) std::abort();
  }
  if (!parsed.problems.empty()) return 0;

  sidecar.given = {};
  for (std::size_t type_code = 0; type_code < parsed.names.size(); ++type_code) {
    const std::string& name = parsed.names.at(type_code);
    const long chars = glibc_chars(name);
    if (!name.empty() && (chars < 1 || chars > static_cast<long>(pattern_name_max_chars))) std::abort();
    if (!name.empty()) sidecar.given.type_names.at(type_code) = name;
  }
  for (const FigureStyle style : {FigureStyle::print, FigureStyle::screen}) {
    FigureSettings figure;
    figure.style = style;
    const std::string svg = chart_svg(figure, vga_palette, ifile, ofile);
    for (std::size_t at = svg.find('&'); at != std::string::npos; at = svg.find('&', at + 1)) {
      const std::string_view rest = std::string_view(svg).substr(at);
      if (!rest.starts_with("&amp;") && !rest.starts_with("&lt;") && !rest.starts_with("&gt;") &&
          !rest.starts_with("&quot;")) {
        std::abort();
      }
    }
  }
  return 0;
}
