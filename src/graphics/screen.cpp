// The one screen: its pixels and the area changed since the last frame, the
// mode switch that creates and drops the backend, the keyboard that the
// backend supplies, the screenshot, and the failures kept for the desktop.
// Start with Screen in graphics.h.
#include "graphics/graphics.h"

#include <algorithm>
#include <cstdio>

#include "image/png_image.h"
#include "os/streams.h"

Screen screen;

void Screen::mark_dirty(int left, int top, int right, int bottom) {
  if (dirty_right_px < dirty_left_px) {
    dirty_left_px = left;
    dirty_top_px = top;
    dirty_right_px = right;
    dirty_bottom_px = bottom;
    return;
  }
  dirty_left_px = std::min(dirty_left_px, left);
  dirty_top_px = std::min(dirty_top_px, top);
  dirty_right_px = std::max(dirty_right_px, right);
  dirty_bottom_px = std::max(dirty_bottom_px, bottom);
}

Frame Screen::take_frame() {
  Frame frame{pixels, width_px, height_px,
              std::max(dirty_left_px, 0), std::max(dirty_top_px, 0),
              std::min(dirty_right_px, width_px - 1), std::min(dirty_bottom_px, height_px - 1)};
  dirty_left_px = 0;
  dirty_top_px = 0;
  dirty_right_px = -1;
  dirty_bottom_px = -1;
  return frame;
}

void reset_screen(const ScreenSettings& settings) {
  screen.settings = settings;
  screen.height_px = settings.height_px;
  screen.pixels.assign(static_cast<std::size_t>(Screen::width_px) * static_cast<std::size_t>(settings.height_px),
                       Screen::background_colour);
  screen.draw_colour = colour::white;
  screen.fill_colour = colour::white;
  screen.cursor_column = 1;
  screen.cursor_row = 1;
  screen.mark_dirty(0, 0, Screen::width_px - 1, settings.height_px - 1);
}

int registerfarbgidriver() {
  screen.settings.backend.picture_w_px = Screen::width_px;
  screen.settings.backend.picture_h_px = screen.settings.height_px;
  screen.backend = screen.settings.display == DisplayKind::window
                       ? make_window_backend(screen.settings.backend)
                       : make_headless_backend(screen.settings.backend);
  return screen.backend ? 0 : -1;
}

void initgraph(int* driver, int* mode, const char* /*driver_path*/) {
  reset_screen(screen.settings);
  if (driver != nullptr) *driver = 9;   // VGA
  if (mode != nullptr) *mode = screen.height_px == 480 ? 2 : 1;
}

void closegraph() { screen.backend.reset(); }

int getch() {
  if (!screen.backend) return esc_key_code;
  return screen.backend->next_key_code(screen.take_frame());
}

bool save_screenshot(const std::string& path) {
  const IndexedImage image{Screen::width_px, screen.height_px, screen.pixels};
  std::string error;
  if (write_indexed_png(path, image, error)) return true;
  std::fprintf(stderr, "morvilka: cannot save the screenshot %s: %s; name a file in a folder that can be written\n",
               path.c_str(), error.c_str());
  return false;
}

void tell_user(std::FILE* stream, const std::string& line) {
  // Standard output may be a pipe whose reader is gone: the line then goes to standard error.
  if (stream == stdout) {
    os::say(line);
  } else {
    std::fputs(line.c_str(), stream);
  }
  screen.desktop_message += line;
}

void show_desktop_message_if_window(const std::string& title) {
  if (screen.settings.display != DisplayKind::window || screen.desktop_message.empty()) return;
  show_desktop_message(title, screen.desktop_message);
}
