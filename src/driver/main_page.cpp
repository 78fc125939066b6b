// Entry of the WebAssembly build: the web page runs the editor again and
// again, as `morvilka NAME` or `morvilka NAME NAME` on the file it was given,
// each run the native run sequence with the page as its window (see
// backend/backend_page.cpp and web/page.js). Also the calls the page makes
// into the program: the bytes a save would write now, the palettes, the
// pattern's notes and the title they give, the picture and the table of the
// codes being edited, the standard grids' patterns, a table imported, what
// the editor's last step did, and which keys the editor has a use for.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backend/page.h"
#include "display/chart_figure.h"
#include "driver/exit_codes.h"
#include "driver/import_rules.h"
#include "driver/options.h"
#include "driver/run_sequence.h"
#include "editor/editing_loop.h"
#include "graphics/graphics.h"
#include "image/palette.h"
#include "interchange/grid_placing.h"
#include "interchange/pattern_tables.h"
#include "interchange/position_csv.h"
#include "interchange/position_table_stages.h"
#include "interchange/standard_grids.h"
#include "model/patterns.h"
#include "model/position_file.h"
#include "model/screen_projection.h"
#include "model/shared_state.h"
#include "model/sidecar.h"
#include "os/save.h"

namespace {

// Copies as much of `bytes` as fits into `out` (room for `capacity`) and
// returns the whole length, so that a caller with too little room can ask
// again with enough.
int copy_out(std::string_view bytes, char* out, int capacity) {
  const auto count = std::min(bytes.size(), static_cast<std::size_t>(std::max(capacity, 0)));
  std::copy_n(bytes.begin(), count, out);
  return static_cast<int>(bytes.size());
}

}  // namespace

// The point of the marker nearest to the screen pixel (x_px, y_px), if it
// lies within `radius_px` of it (the lower record number on a tie), packed
// as y * 1024 + x; -1 when none does, between runs, or on a box over the
// chart, whose buttons a tap presses where it is. A tap on a touch screen
// selects that marker, since a finger covers several of them.
extern "C" EMSCRIPTEN_KEEPALIVE int morvilka_page_nearest_marker(int x_px, int y_px, int radius_px) {
  const PixelRect& box = screen.box;
  const bool on_box = x_px >= box.left_px && x_px <= box.right_px && y_px >= box.top_px && y_px <= box.bottom_px;
  if (!rec || on_box) return -1;
  constexpr int row_unit = 1024;
  int nearest = -1;
  long nearest_distance_sq = static_cast<long>(radius_px) * radius_px;
  for (std::int16_t record = 0; record < position_count; ++record) {
    const projection::Pixel point = projection::point_of(record);
    const long offset_x = point.x - x_px;
    const long offset_y = point.y - y_px;
    const long distance_sq = offset_x * offset_x + offset_y * offset_y;
    if (distance_sq > nearest_distance_sq || (nearest >= 0 && distance_sq == nearest_distance_sq)) continue;
    nearest = point.y * row_unit + point.x;
    nearest_distance_sq = distance_sq;
  }
  return nearest;
}

// The bytes that Esc would save, copied into `out` as copy_out does; -1
// between runs, when there are no codes.
extern "C" EMSCRIPTEN_KEEPALIVE int morvilka_page_codes(char* out, int capacity) {
  if (!rec) return -1;
  return copy_out(position_file_bytes(), out, capacity);
}

// The SVG picture of the codes being edited, in palette `palette_index`,
// byte for byte what `morvilka --render=PICTURE INPUT` writes for a file
// `input_name` holding the same codes: the captions name those two files.
// Copied into `out` as copy_out does; -1 between runs or
// for a palette that is not there.
extern "C" EMSCRIPTEN_KEEPALIVE int morvilka_page_picture(const char* input_name, const char* picture_name,
                                                         int palette_index, char* out, int capacity) {
  if (!rec || palette_index < 0 || static_cast<std::size_t>(palette_index) >= named_palettes.size()) return -1;
  const std::string svg = chart_svg(FigureSettings{}, *named_palettes.at(static_cast<std::size_t>(palette_index)).palette,
                                    input_name, picture_name);
  return copy_out(svg, out, capacity);
}

// The table of the codes being edited, byte for byte what --export writes
// for the file that Esc would save now: the codes as that file gives them
// back, where a record past the end of a short file and before a set one
// is the character that stands in for it. Copied into `out` as copy_out
// does; -1 between runs.
extern "C" EMSCRIPTEN_KEEPALIVE int morvilka_page_table(char* out, int capacity) {
  if (!rec) return -1;
  const std::string saved = position_file_bytes();
  std::array<std::int16_t, position_count> codes = {};
  for (std::size_t record = 0; record < codes.size(); ++record) {
    codes.at(record) = record < saved.size()
        ? static_cast<std::int16_t>(static_cast<unsigned char>(saved[record]) - position_file::digit_zero)
        : position_file::past_end_code;
  }
  return copy_out(interchange::format_table(places_of_positions(), codes), out, capacity);
}

// The pattern's notes as the page's form holds them, in a sidecar's JSON:
// taken as the command line's --eye, --name, --description and --types
// would be, for the picture, the title of the next run and the sidecar that
// a save writes beside the file. 0, or -1 for bytes that are no sidecar
// (the notes stay as they were).
extern "C" EMSCRIPTEN_KEEPALIVE int morvilka_page_notes(const char* json) {
  const std::optional<PatternNotes> notes = notes_of_sidecar(json);
  if (!notes) return -1;
  sidecar.given = *notes;
  return 0;
}

// The window's title of the run going on, with the pattern's notes as they
// are now (after morvilka_page_notes, say), when `whole`; else only the
// words that name the pattern and its eye, empty when neither is known.
// Copied into `out` as copy_out does; -1 between runs.
extern "C" EMSCRIPTEN_KEEPALIVE int morvilka_page_title(int whole, char* out, int capacity) {
  if (!rec) return -1;
  return copy_out(whole != 0 ? window_title() : pattern_title(), out, capacity);
}

// The standard grids, a line each ("24-2     54 points"), as
// `morvilka --preset=list` prints them; copied into `out` as copy_out does.
extern "C" EMSCRIPTEN_KEEPALIVE int morvilka_page_grids(char* out, int capacity) {
  return copy_out(standard_grid_list(), out, capacity);
}

namespace {

// The pattern of a standard grid as --preset places it without other options.
std::optional<GridPattern> preset_pattern(const char* name) {
  interchange::TableRules rules;
  rules.snap_deg = interchange::largest_snap_deg;
  return standard_grid_pattern(name, places_of_positions(), rules);
}

}  // namespace

// The position file that `morvilka --preset=NAME FILE` saves, or with
// `left_eye` `morvilka --preset=NAME --mirror FILE`, copied into `out` as
// copy_out does; -1 between runs or for a name that is no grid's.
extern "C" EMSCRIPTEN_KEEPALIVE int morvilka_page_preset(const char* name, int left_eye, char* out, int capacity) {
  if (!rec) return -1;
  std::optional<GridPattern> pattern = preset_pattern(name);
  if (!pattern || !pattern->problems.empty()) return -1;
  if (left_eye != 0) mirror_codes(pattern->codes, mirror_twins());
  std::string bytes;
  for (const std::int16_t code : pattern->codes) bytes += static_cast<char>(position_file::digit_zero + code);
  return copy_out(bytes, out, capacity);
}

// The line that run says of its points ("24-2: 54 rows placed, ..."),
// copied as copy_out does; -1 between runs or for a name that is no grid's.
extern "C" EMSCRIPTEN_KEEPALIVE int morvilka_page_preset_said(const char* name, char* out, int capacity) {
  if (!rec) return -1;
  const std::optional<GridPattern> pattern = preset_pattern(name);
  if (!pattern || !pattern->problems.empty()) return -1;
  return copy_out(std::string(name) + ": " + interchange::placement_summary(pattern->placements, pattern->one_to_one),
                  out, capacity);
}

// What `morvilka --import=TABLE --report=REPORT OUT.DAT` does, with
// --snap=SNAP where `snap_text` is not empty, --fill=FILL_TYPE where
// `fill_type` is 0 to 6 and --assign=one-to-one where `one_to_one`, for the
// files TABLE and REPORT of the program's in-memory folder: says the same on
// standard error, writes the same report, and copies the bytes that run
// saves as OUT.DAT into `out` as copy_out does, the codes being edited left
// alone. -1 when the table is refused (said why), the report was not
// written, between runs, or for a snap that --snap refuses.
extern "C" EMSCRIPTEN_KEEPALIVE int morvilka_page_import(const char* table_name, const char* report_name,
                                                        const char* snap_text, int fill_type, int one_to_one,
                                                        char* out, int capacity) {
  if (!rec) return -1;
  PatternOptions patterns;
  patterns.snap_text = snap_text;
  if (!patterns.snap_text.empty()) {
    const std::optional<double> snap_deg = snap_distance_deg(patterns.snap_text);
    if (!snap_deg) return -1;
    patterns.snap_deg = *snap_deg;
  }
  patterns.fill_type = fill_type >= 0 && fill_type < type_count ? fill_type : -1;
  patterns.one_to_one = one_to_one != 0;
  TableImport import = import_shaped_by(patterns);
  if (read_table_file(table_name, import) != 0) return -1;
  if (!save_text(report_name, interchange::format_placements(places_of_positions(), import.placements), "report")) {
    return -1;
  }
  return copy_out(position_file_bytes(import.codes), out, capacity);
}

// Copies the name of palette `index` (at most `name_capacity` bytes) and its
// 16 colours as RGB bytes into `rgb_out`; returns the name's length, or -1
// past the last palette. The first is the default.
extern "C" EMSCRIPTEN_KEEPALIVE int morvilka_page_palette(int index, char* name_out, int name_capacity,
                                                         std::uint8_t* rgb_out) {
  if (index < 0 || static_cast<std::size_t>(index) >= named_palettes.size()) return -1;
  const NamedPalette& named = named_palettes.at(static_cast<std::size_t>(index));
  const auto count = std::min(named.name.size(), static_cast<std::size_t>(std::max(name_capacity, 0)));
  std::copy_n(named.name.begin(), count, name_out);
  for (const Rgb& rgb : *named.palette) {
    *rgb_out++ = rgb.r;
    *rgb_out++ = rgb.g;
    *rgb_out++ = rgb.b;
  }
  return static_cast<int>(count);
}

// What the last step of the editing loop did (EditingStep), for the page's
// status line: its numbers into `numbers_out` (the current record, its
// eccentricity and direction in degrees, its type code, the record and the
// type the step changed) and three texts into `texts_out`, each in a slot
// of `text_capacity` bytes, cut to fit and ended by a 0 byte: the change's
// name, its words and the words of the place or of the editor's question.
// Returns 0, or -1 between runs.
extern "C" EMSCRIPTEN_KEEPALIVE int morvilka_page_step(double* numbers_out, char* texts_out, int text_capacity) {
  if (!rec || text_capacity < 1) return -1;
  const EditingStep& step = editing.step;
  const std::array<double, 6> numbers = {
      static_cast<double>(step.record),         step.eccentricity_deg, step.direction_deg,
      static_cast<double>(step.type_code),      static_cast<double>(step.changed_record),
      static_cast<double>(step.changed_type)};
  std::copy(numbers.begin(), numbers.end(), numbers_out);
  std::array<std::string, 3> texts = {step_change_name(step.change), "", ""};
  append_change_words(texts[1], step);
  append_place_words(texts[2], step);
  const auto slot_size = static_cast<std::size_t>(text_capacity);
  const std::span<char> slots(texts_out, texts.size() * slot_size);
  for (std::size_t index = 0; index < texts.size(); ++index) {
    const std::span<char> slot = slots.subspan(index * slot_size, slot_size);
    const std::size_t count = std::min(texts.at(index).size(), slot_size - 1);
    std::copy_n(texts.at(index).begin(), count, slot.begin());
    slot[count] = '\0';
  }
  return 0;
}

// Whether the editor does something with the key whose `count` codes are
// at `codes` (one, or 0 and then a second): 1 or 0.
extern "C" EMSCRIPTEN_KEEPALIVE int morvilka_page_editor_acts(const std::uint8_t* codes, int count) {
  if (count == 1) return editor_acts_on_key(codes[0], false) ? 1 : 0;
  if (count == 2 && codes[0] == 0) return editor_acts_on_key(codes[1], true) ? 1 : 0;
  return 0;
}

int main() {
  os::use_usual_file_mask();
  screen.settings.web_page = true;
  int exit_code = -1;
  for (;;) {
    const std::vector<std::string> words = page_next_run(exit_code);
    editing.carry_over = exit_code == exit_ok && page_run_goes_on();
    // The note is the run's own: a file saved as codes has none any more.
    screen.settings.session_note.clear();
    exit_code = run_sequence(words);
  }
}
