// The editing loop: one position at a time is current, outlined in white and
// described by two status lines; + and - move, the digits 0..6 set its type
// and move on, Esc ends. Each key's action is a row of key_actions below.
// Beyond those keys: Ctrl+Z and Ctrl+Y undo and redo changes of a code, the
// arrows move to the nearest position on the chart that way, and Ctrl+Q
// twice leaves without saving. Each step leaves what it did in the shared
// state (`editing.step`), in words from change_words below; the backend's
// status (the window's title) says where the current position lies, and
// the page says both; where it cannot be seen (full screen), the question
// after one Ctrl+Q and the session's note come in a box over the chart
// instead (status_box.h). Pointer input is mapped onto the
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
#include <string_view>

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

// What an action did: the new current record, and what changed.
struct Done {
  std::int16_t current = 0;
  StepChange change = StepChange::nothing;
  std::int16_t changed_record = 0;
  std::int16_t changed_type = 0;
};

// Each action takes the current record and its argument (the key code, or
// the record to go to) and says what it did.
Done move_forward(std::int16_t record, int /*key_code*/) {
  draw_marker(record, colour::black);
  return Done{next_record(record), StepChange::forward};
}

Done move_back(std::int16_t record, int /*key_code*/) {
  draw_marker(record, colour::black);
  return Done{previous_record(record), StepChange::back};
}

Done set_type_from_digit(std::int16_t record, int key_code) {
  const auto type_code = static_cast<std::int16_t>(key_code - '0');
  note_change(record, type_code);
  set_and_paint(record, type_code);
  return Done{next_record(record), StepChange::set, record, type_code};
}

// Leaves the current position as + or - would, for the pointed-at record.
Done move_to(std::int16_t record, int target_record) {
  draw_marker(record, colour::black);
  const auto target = static_cast<std::int16_t>(target_record);
  return Done{target, StepChange::chosen, target};
}

// Puts back the code the last change replaced; its position becomes current.
Done undo_change(std::int16_t record, int /*key_code*/) {
  if (editing.changes_in_effect == 0) return Done{record};
  const std::size_t index = --editing.changes_in_effect;
  const auto changed = static_cast<std::int16_t>(editing.changes[index].record);
  draw_marker(record, colour::black);
  set_and_paint(changed, code_before(index));
  return Done{changed, StepChange::undone};
}

// Makes the change that was undone last again, and moves on as its digit did.
Done redo_change(std::int16_t record, int /*key_code*/) {
  if (editing.changes_in_effect == editing.changes.size()) return Done{record};
  const CodeChange change = editing.changes[editing.changes_in_effect++];
  const auto changed = static_cast<std::int16_t>(change.record);
  draw_marker(record, colour::black);
  set_and_paint(changed, static_cast<std::int16_t>(change.code));
  return Done{next_record(changed), StepChange::redone};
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
Done move_by_arrow(std::int16_t record, int scan_code) {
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
  if (!nearest) return Done{record};
  Done done = move_to(record, *nearest);
  done.change = StepChange::moved;
  return done;
}

using Action = Done (*)(std::int16_t record, int argument);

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

// What a step changed, in words, and the change's name for the page;
// "{record}" stands for the record it set or chose, "{type}" for the type
// it set. An editor's question says itself.
struct ChangeWords {
  StepChange change = StepChange::none;
  const char* name = "";
  std::string_view words;
};

constexpr std::array<ChangeWords, 10> change_words = {{
    {StepChange::none, "none", ""},
    {StepChange::set, "set", "Record {record} set to type {type}."},
    {StepChange::forward, "forward", "Forward."},
    {StepChange::back, "back", "Back."},
    {StepChange::moved, "moved", "Moved."},
    {StepChange::chosen, "chosen", "Record {record} chosen."},
    {StepChange::undone, "undone", "Undone."},
    {StepChange::redone, "redone", "Redone."},
    {StepChange::leave_asked, "leave_asked", ""},
    {StepChange::nothing, "nothing", "Nothing changed."},
}};

const ChangeWords& words_of(StepChange change) {
  for (const ChangeWords& row : change_words) {
    if (row.change == change) return row;
  }
  return change_words.front();
}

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

// The step's place: the current record, where it lies, its type, and the
// question after one Ctrl+Q.
void note_place(EditingStep& step, std::int16_t record, bool leave_asked) {
  const PositionRecord& place = *pos[static_cast<std::size_t>(record)];
  step.record = record;
  step.eccentricity_deg = place.radius;
  step.direction_deg = place.angle;
  step.type_code = code_of(record);
  step.message = leave_asked ? leave_question : std::string_view();
}

// What an input that is no command changed: a left press (on nothing, or
// on the current marker) nothing; any other is none of the editor's
// business.
StepChange no_command_change(const Input& input) {
  const bool left_press = input.kind == Input::Kind::pointer && input.pointer == PointerKind::left_button;
  return left_press ? StepChange::nothing : StepChange::none;
}

// `words` with the first `stands` in it replaced by `number`.
void put_number(std::string& words, std::string_view stands, int number) {
  const std::size_t at = words.find(stands);
  if (at != std::string::npos) words.replace(at, stands.size(), std::to_string(number));
}

bool is_key(const Input& input, int key_code) { return input.kind == Input::Kind::key && input.key_code == key_code; }

}  // namespace

void append_change_words(std::string& text, const EditingStep& step) {
  std::string words(words_of(step.change).words);
  put_number(words, "{record}", step.changed_record);
  put_number(words, "{type}", step.changed_type);
  text.append(words);
}

void append_place_words(std::string& text, const EditingStep& step) {
  if (!step.message.empty()) {
    text.append(step.message);
    return;
  }
  std::array<char, 96> where = {};
  std::snprintf(where.data(), where.size(), "record %d: %g degrees at %g degrees, type %d", step.record,
                step.eccentricity_deg, step.direction_deg, step.type_code);
  text.append(where.data());
}

const char* step_change_name(StepChange change) { return words_of(change).name; }

bool editor_acts_on_key(int key_code, bool second_code) {
  if (!second_code && (key_code == esc_key_code || key_code == leave_key_code)) return true;
  return key_command(key_code, second_code).has_value();
}

std::int16_t editing_loop() {
  // A history that goes on from an earlier run has its first codes already.
  if (editing.changes.empty()) std::copy_n(rec.get(), position_count, editing.first_codes.begin());
  std::int16_t& current = editing.current_record;
  EditingStep& step = editing.step;
  step = EditingStep{};
  bool leave_asked = false;
  bool second_code_next = false;
  bool note_told = screen.settings.session_note.empty();
  // The status (the title, then the step's place) is kept from pass to
  // pass, so that a pass allocates nothing once it is long enough.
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
    note_place(step, current, leave_asked);
    status.assign(screen.settings.backend.title).append(" - ");
    append_place_words(status, step);
    show_status(status);
    const Input input = read_input();
    if (is_key(input, esc_key_code)) return editing_saves;
    if (input.kind == Input::Kind::status_sight) continue;
    const bool second_code = second_code_next;
    second_code_next = is_key(input, 0) && !second_code;
    if (is_key(input, leave_key_code) && !second_code) {
      if (leave_asked) return editing_leaves_unsaved;
      leave_asked = true;
      step.change = StepChange::leave_asked;
      continue;
    }
    leave_asked = false;
    const std::optional<Command> command = input.kind == Input::Kind::key ? key_command(input.key_code, second_code)
                                                                          : pointer_command(input, current);
    if (!command) {
      step.change = no_command_change(input);
      continue;
    }
    const Done done = command->action(current, command->argument);
    current = done.current;
    step.change = done.change;
    step.changed_record = done.changed_record;
    step.changed_type = done.changed_type;
  }
}
