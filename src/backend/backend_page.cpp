// The web page as the window: in the WebAssembly build, make_window_backend
// shows the screen on the page's canvas and takes the keys the page
// collected. The page's script (web/page.js, the object Module.page) does the
// browser's part: colours, scaling, key translation, files. Waiting for a key
// suspends the program with Asyncify until the page has one, so the editing
// loop blocks in getch exactly as it does natively. Also here: the hand-over
// between two runs of the editor (page.h).
#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "backend/page.h"
#include "image/palette.h"

// NOLINTBEGIN: the JavaScript bodies are not C++.
EM_JS(void, page_open, (const std::uint8_t* palette_rgb, int colours, const char* title), {
  Module.page.open(HEAPU8.slice(palette_rgb, palette_rgb + 3 * colours), UTF8ToString(title));
});

EM_JS(void, page_present,
      (const std::uint8_t* pixels, int width_px, int height_px, int left_px, int top_px, int right_px,
       int bottom_px),
      { Module.page.present(HEAPU8, pixels, width_px, height_px, left_px, top_px, right_px, bottom_px); });

EM_ASYNC_JS(int, page_next_key, (), { return await Module.page.nextKey(); });

EM_ASYNC_JS(int, page_wait_for_run, (int exit_code), { return await Module.page.nextRun(exit_code); });

EM_JS(int, page_run_name_size, (), { return lengthBytesUTF8(Module.page.runName()); });

EM_JS(void, page_copy_run_name, (char* name, int size), { stringToUTF8(Module.page.runName(), name, size); });
// NOLINTEND

namespace {

class PageBackend final : public Backend {
 public:
  int next_key_code(const Frame& frame) override {
    if (frame.dirty_right_px >= frame.dirty_left_px && frame.dirty_bottom_px >= frame.dirty_top_px) {
      page_present(frame.pixels.data(), frame.width_px, frame.height_px, frame.dirty_left_px, frame.dirty_top_px,
                   frame.dirty_right_px, frame.dirty_bottom_px);
    }
    return page_next_key();
  }
};

}  // namespace

std::unique_ptr<Backend> make_window_backend(const BackendSettings& settings) {
  std::vector<std::uint8_t> palette_rgb;
  palette_rgb.reserve(3 * vga_palette.size());
  for (const Rgb& rgb : vga_palette) palette_rgb.insert(palette_rgb.end(), {rgb.r, rgb.g, rgb.b});
  page_open(palette_rgb.data(), colour_count, settings.title.c_str());
  return std::make_unique<PageBackend>();
}

std::vector<std::string> page_next_run(int exit_code) {
  const int word_count = page_wait_for_run(exit_code);
  const int size = page_run_name_size();
  std::string name(static_cast<std::size_t>(size), '\0');
  page_copy_run_name(name.data(), size + 1);
  return std::vector<std::string>(static_cast<std::size_t>(word_count), name);
}
