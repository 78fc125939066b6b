// The graphics and console layer that the chart is drawn through: a 16-colour
// pixel screen with the drawing operations the chart stages use, a text
// console of 8x16 cells over the same pixels, and the keyboard. The one screen
// is the global `screen`; a Backend shows it and supplies the keys. The
// operations are in screen.cpp (the screen, the mode switch, the keyboard),
// primitives.cpp (drawing) and console.cpp (text).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "image/palette.h"
#include "image/pdf_page.h"

enum class DisplayKind { window, headless };

// How an SVG or PDF picture looks: a figure for a paper (white, with the
// eye, the blind spot and a legend of names), or the editor's screen.
enum class FigureStyle { print, screen };

// What a picture saved as SVG or PDF adds to the chart; the screen and the
// PNG never show it.
struct FigureSettings {
  FigureStyle style = FigureStyle::print;
  std::string title;                       // the figure's title; empty: the pattern's name (screen: none)
  std::optional<Paper> paper;              // the PDF's page; none: the figure's own size (screen: A4)
  double width_mm = 0.0;                   // 0: the style's own (85 mm; the screen: 640 pixels)
  bool blind_spot = false;                 // mark the eye's blind spot (print)
};

struct ScreenSettings {
  DisplayKind display = DisplayKind::window;
  int height_px = 480;            // 350 gives the smaller EGA screen
  BackendSettings backend;
  std::string screenshot_path;    // saved when the editing loop ends, if set
  FigureSettings figure;
  bool from_desktop = false;      // started by the desktop entry: nobody reads the streams
  // What the title says of the whole session besides the names (an input
  // not read, an output that is kept): shown in a box where the title cannot be seen.
  std::string session_note;
  std::string files_title;        // the title's names and note, before the pattern's name and eye
  bool note_first = false;        // the note comes in a box when the editing starts, too
  // The web page: no box opens on the desktop, so what the end of a session
  // asks or says comes over the chart; and the file edited is the page's own
  // copy of the user's, which a save hands to the browser as a download,
  // leaving the user's file as it was.
  bool web_page = false;
};

struct Screen {
  static constexpr int width_px = 640;
  static constexpr int text_columns = 80;
  static constexpr int cell_w_px = 8;
  static constexpr int cell_h_px = 16;
  static constexpr int text_colour = colour::light_grey;
  static constexpr int background_colour = colour::black;

  ScreenSettings settings;
  int height_px = 480;
  std::vector<std::uint8_t> pixels;   // colour numbers, row by row
  int draw_colour = colour::white;
  int fill_colour = colour::white;
  int cursor_column = 1;              // text cursor, counted from 1
  int cursor_row = 1;
  std::vector<PixelRect> changed;     // areas changed since the last frame shown
  std::vector<PixelRect> shown;       // the areas of the frame last taken
  std::unique_ptr<Backend> backend;
  std::string status;                 // the text last given to show_status
  PixelRect box;                      // the box over the chart while one is open (display/screen_box.h)

  // At most this many changed rectangles are kept; more are merged.
  static constexpr std::size_t max_changed_rects = 8;

  [[nodiscard]] std::uint8_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * width_px + static_cast<std::size_t>(x)];
  }
  // Drawing comes in runs of small pieces next to each other (the cells of a
  // line of text, the edges of a square), so a piece that touches the last
  // rectangle grows it, here where it costs least; add_changed keeps the rest.
  // All are merged where they touch, and cut to the screen, when the frame is taken.
  void mark_dirty(int left, int top, int right, int bottom) {
    if (right < left || bottom < top) return;
    const PixelRect piece{left, top, right, bottom};
    if (!changed.empty() && changed.back().touches(piece)) {
      changed.back() = changed.back().united_with(piece);
      return;
    }
    add_changed(piece);
  }
  void add_changed(const PixelRect& added);
  [[nodiscard]] Frame take_frame();
};

extern Screen screen;

// Prepares a blank screen (all colour 0, cursor at 1,1) of settings.height_px
// rows without any backend: what the headless tools and the tests draw on.
void reset_screen(const ScreenSettings& settings);

// Graphics operations. Coordinates outside the screen are ignored pixel by pixel.
// Creates the backend; negative, with the reason in `reason`, when it cannot start.
int registerfarbgidriver(std::string& reason);
void initgraph(int* driver, int* mode, const char* driver_path);
void closegraph();
inline int getmaxx() { return Screen::width_px - 1; }
inline int getmaxy() { return screen.height_px - 1; }
void setcolor(int colour);
void setfillstyle(int pattern, int colour);
void putpixel(int x, int y, int colour);
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void circle(int cx, int cy, int radius);
void floodfill(int seed_x, int seed_y, int border_colour);

// Console operations.
void gotoxy(int column, int row);
// printf at the text cursor: each character replaces its 8x16 cell.
#if defined(__GNUC__)
[[gnu::format(printf, 1, 2)]]
#endif
int gprintf(const char* format, ...);
// The next input from the backend, key or pointer; Esc once there is no backend.
Input read_input();

// Has the backend show `text` as the editor's status (the window's title),
// when it differs from the last.
void show_status(const std::string& text);
// Whether the backend's status cannot be seen now (the window in full screen).
bool status_hidden();

// Saves the screen as an indexed-colour PNG; false, with what to tell the
// user in `reason`, when it cannot. Saved, `reason` may still hold a note
// to pass on (see os::save_file).
bool save_screenshot(const std::string& path, std::string& reason);

// In a window session, shows `text` in a message box titled `title` and waits
// until it is closed, since a session started from the desktop has no
// terminal; does nothing otherwise, or when `text` is empty. False, with the
// reason, when no box could be shown.
bool show_desktop_message_if_window(const std::string& title, const std::string& text, std::string& reason);
