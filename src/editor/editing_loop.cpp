// The editing loop: one position at a time is current, outlined in white and
// described by two status lines; + and - move, the digits 0..6 set its type
// and move on, Esc ends. Each key's action is a row of key_actions below.
// Beyond those keys: Ctrl+Z and Ctrl+Y undo and redo changes of a code, the
// arrows move to the nearest position on the chart that way, and Ctrl+Q
// twice leaves without saving. The backend's status (the window's title)
// says where the current position lies; where it cannot be seen (full
// screen), the question after one Ctrl+Q and the session's note come in a
// box over the chart instead (status_box.h). Pointer input is mapped onto the
// same actions (pointer_command): a press on a marker makes it current, a
// press on a legend row acts as its digit key, the wheel steps like + and -.
//
// The position and the history live in the shared state (`editing`), so
// that a run that goes on with the session (the page, after its save)
// starts where the last one ended.
#include "editor/editing_loop.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "display/labels_legend.h"
#include "display/position_markers.h"
#include "editor/status_box.h"
#include "graphics/graphics.h"
#include "model/screen_projection.h"
#include "model/shared_state.h"

namespace {

constexpr const char* leave_question = "press Ctrl+Q again to leave without saving; any other key goes on editing";

std::int16_t next_record(std::int16_t record) {
  return static_cast<std::int16_t>((record + 1) % position_count);
}

std::int16_t previous_record(std::int16_t record) {
  if (record == 0) record = position_count;
  return static_cast<std::int16_t>((record - 1) % position_count);
}

std::int16_t code_of(std::int16_t record) { return rec[static_cast<std::size_t>(record)]; }

// Sets the code and paints the marker as the loop leaves a position: a type
// filled and outlined, type 0 blackened inside (unlike the start-up drawing)
// with its white dot, and a code of no type blackened without a dot.
void set_and_paint(std::int16_t record, std::int16_t type_code) {
  rec[static_cast<std::size_t>(record)] = type_code;
  if (type_code >= 1 && type_code <= 6) {
    paint_type(record, type_code);
    return;
  }
  fill_marker(record, colour::black);
  if (type_code != 0) return;
  const projection::Pixel point = projection::point_of(record);
  putpixel(point.x, point.y, colour::white);
}

// The code that change `index` replaced.
std::int16_t code_before(std::size_t index) {
  const std::uint8_t record = editing.changes[index].record;
  for (std::size_t earlier = index; earlier-- > 0;) {
    if (editing.changes[earlier].record == record) return editing.changes[earlier].code;
  }
  return editing.first_codes.at(record);
}

// A change that a key makes drops what could be redone; setting the code a
// position already has changes nothing and is not kept.
void note_change(std::int16_t record, std::int16_t type_code) {
  if (code_of(record) == type_code) return;
  editing.changes.resize(editing.changes_in_effect);
  editing.changes.push_back(CodeChange{static_cast<std::uint8_t>(record), static_cast<std::uint8_t>(type_code)});
  editing.changes_in_effect = editing.changes.size();
}

// Each action takes the current record and its argument (the key code, or
// the record to go to) and returns the new current record.
std::int16_t move_forward(std::int16_t record, int /*key_code*/) {
  draw_marker(record, colour::black);
  return next_record(record);
}

std::int16_t move_back(std::int16_t record, int /*key_code*/) {
  draw_marker(record, colour::black);
  return previous_record(record);
}

std::int16_t set_type_from_digit(std::int16_t record, int key_code) {
  const auto type_code = static_cast<std::int16_t>(key_code - '0');
  note_change(record, type_code);
  set_and_paint(record, type_code);
  return next_record(record);
}

// Leaves the current position as + or - would, for the pointed-at record.
std::int16_t move_to(std::int16_t record, int target_record) {
  draw_marker(record, colour::black);
  return static_cast<std::int16_t>(target_record);
}

// Puts back the code the last change replaced; its position becomes current.
std::int16_t undo_change(std::int16_t record, int /*key_code*/) {
  if (editing.changes_in_effect == 0) return record;
  const std::size_t index = --editing.changes_in_effect;
  const auto changed = static_cast<std::int16_t>(editing.changes[index].record);
  draw_marker(record, colour::black);
  set_and_paint(changed, code_before(index));
  return changed;
}

// Makes the change that was undone last again, and moves on as its digit did.
std::int16_t redo_change(std::int16_t record, int /*key_code*/) {
  if (editing.changes_in_effect == editing.changes.size()) return record;
  const CodeChange change = editing.changes[editing.changes_in_effect++];
  const auto changed = static_cast<std::int16_t>(change.record);
  draw_marker(record, colour::black);
  set_and_paint(changed, static_cast<std::int16_t>(change.code));
  return next_record(changed);
}

// The arrows' directions on the screen (y grows downwards), by scan code.
struct ArrowDirection {
  int scan_code = 0;
  int along_x = 0;
  int along_y = 0;
};

constexpr std::array<ArrowDirection, 4> arrow_directions = {{
    {72, 0, -1},   // up
    {80, 0, 1},    // down
    {75, -1, 0},   // left
    {77, 1, 0},    // right
}};

// The nearest position (by screen distance, the lower record number on a
// tie) whose offset from `record` lies within 45 degrees of the arrow's
// direction; none: the current one stays.
std::int16_t move_by_arrow(std::int16_t record, int scan_code) {
  ArrowDirection arrow;
  for (const ArrowDirection& direction : arrow_directions) {
    if (direction.scan_code == scan_code) arrow = direction;
  }
  const projection::Pixel from = projection::point_of(record);
  std::optional<std::int16_t> nearest;
  long nearest_distance_sq = 0;
  for (std::int16_t other = 0; other < position_count; ++other) {
    const projection::Pixel to = projection::point_of(other);
    const long offset_x = to.x - from.x;
    const long offset_y = to.y - from.y;
    const long along = offset_x * arrow.along_x + offset_y * arrow.along_y;
    const long across = std::labs(offset_x * arrow.along_y - offset_y * arrow.along_x);
    if (along <= 0 || across > along) continue;
    const long distance_sq = offset_x * offset_x + offset_y * offset_y;
    if (nearest && distance_sq >= nearest_distance_sq) continue;
    nearest = other;
    nearest_distance_sq = distance_sq;
  }
  if (!nearest) return record;
  return move_to(record, *nearest);
}

using Action = std::int16_t (*)(std::int16_t record, int argument);

// Whether a row is for the code of a key of its own, for the second code of
// a key that sends two (0, then its scan code), or for both.
enum class KeyForm : std::uint8_t { either, single, second };

struct KeyBinding {
  int key_code = 0;
  KeyForm form = KeyForm::either;
  Action action = nullptr;
};

constexpr std::array<KeyBinding, 15> key_actions = {{
    {'+', KeyForm::either, move_forward},
    {'-', KeyForm::either, move_back},
    {'0', KeyForm::either, set_type_from_digit},
    {'1', KeyForm::either, set_type_from_digit},
    {'2', KeyForm::either, set_type_from_digit},
    {'3', KeyForm::either, set_type_from_digit},
    {'4', KeyForm::either, set_type_from_digit},
    {'5', KeyForm::either, set_type_from_digit},
    {'6', KeyForm::either, set_type_from_digit},
    {26, KeyForm::single, undo_change},    // Ctrl+Z
    {25, KeyForm::single, redo_change},    // Ctrl+Y
    {72, KeyForm::second, move_by_arrow},  // the arrows
    {80, KeyForm::second, move_by_arrow},
    {75, KeyForm::second, move_by_arrow},
    {77, KeyForm::second, move_by_arrow},
}};

struct Command {
  Action action = nullptr;
  int argument = 0;
};

std::optional<Command> key_command(int key_code, bool second_code = false) {
  for (const KeyBinding& binding : key_actions) {
    const bool form_fits = binding.form == KeyForm::either || (binding.form == KeyForm::second) == second_code;
    if (binding.key_code == key_code && form_fits) return Command{binding.action, key_code};
  }
  return std::nullopt;
}

// The wheel steps as the keys do: a notch towards the user is +.
struct WheelBinding {
  PointerKind kind = PointerKind::wheel_down;
  int key_code = 0;
};

constexpr std::array<WheelBinding, 2> wheel_keys = {{
    {PointerKind::wheel_down, '+'},
    {PointerKind::wheel_up, '-'},
}};

std::optional<Command> pointer_command(const Input& input, std::int16_t current) {
  for (const WheelBinding& binding : wheel_keys) {
    if (binding.kind == input.pointer) return key_command(binding.key_code);
  }
  if (input.pointer != PointerKind::left_button) return std::nullopt;
  if (const std::optional<std::int16_t> record = marker_at(input.x_px, input.y_px)) {
    if (*record == current) return std::nullopt;
    return Command{move_to, *record};
  }
  if (const std::optional<int> type_code = legend_type_at(input.x_px, input.y_px)) {
    return key_command('0' + *type_code);
  }
  return std::nullopt;
}

// The backend's status into `status`: the title, then where the current
// position lies, or the question after one Ctrl+Q. The string is kept from
// pass to pass, so that a pass allocates nothing once it is long enough.
void describe(std::string& status, std::int16_t record, bool leave_asked) {
  status.assign(screen.settings.backend.title);
  if (leave_asked) {
    status.append(" - ").append(leave_question);
    return;
  }
  const PositionRecord& place = *pos[static_cast<std::size_t>(record)];
  std::array<char, 96> where = {};
  std::snprintf(where.data(), where.size(), " - record %d: %g degrees at %g degrees, type %d", record, place.radius,
                place.angle, code_of(record));
  status.append(where.data());
}

bool is_key(const Input& input, int key_code) { return input.kind == Input::Kind::key && input.key_code == key_code; }

}  // namespace

bool editor_acts_on_key(int key_code, bool second_code) {
  if (!second_code && (key_code == esc_key_code || key_code == leave_key_code)) return true;
  return key_command(key_code, second_code).has_value();
}

std::int16_t editing_loop() {
  // A history that goes on from an earlier run has its first codes already.
  if (editing.changes.empty()) std::copy_n(rec.get(), position_count, editing.first_codes.begin());
  std::int16_t& current = editing.current_record;
  bool leave_asked = false;
  bool second_code_next = false;
  bool note_told = screen.settings.session_note.empty();
  std::string status;
  for (;;) {
    draw_marker(current, colour::white);
    gotoxy(1, 1);
    gprintf("RNr.: %3d\n", current);
    gprintf("Type: %3d\n", code_of(current));
    if (status_hidden() && leave_asked) {
      leave_asked = false;
      if (const std::optional<std::int16_t> ended = ask_leave_in_box()) return *ended;
    }
    if ((status_hidden() || screen.settings.note_first) && !note_told) {
      note_told = true;
      if (const std::optional<std::int16_t> ended = tell_in_box(screen.settings.session_note)) return *ended;
    }
    describe(status, current, leave_asked);
    show_status(status);
    const Input input = read_input();
    if (is_key(input, esc_key_code)) return editing_saves;
    if (input.kind == Input::Kind::status_sight) continue;
    const bool second_code = second_code_next;
    second_code_next = is_key(input, 0) && !second_code;
    if (is_key(input, leave_key_code) && !second_code) {
      if (leave_asked) return editing_leaves_unsaved;
      leave_asked = true;
      continue;
    }
    leave_asked = false;
    const std::optional<Command> command = input.kind == Input::Kind::key ? key_command(input.key_code, second_code)
                                                                          : pointer_command(input, current);
    if (command) current = command->action(current, command->argument);
  }
}
