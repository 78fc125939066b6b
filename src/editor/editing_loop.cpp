// The editing loop: one position at a time is current, outlined in white and
// described by two status lines; + and - move, the digits 0..6 set its type
// and move on, Esc ends. Each key's action is a row of key_actions below.
// Pointer input is mapped onto the same actions (pointer_command): a press
// on a marker makes it current, a press on a legend row acts as its digit
// key, the wheel steps like + and -.
#include "editor/editing_loop.h"

#include <array>
#include <cstdint>
#include <optional>

#include "display/labels_legend.h"
#include "display/position_markers.h"
#include "graphics/graphics.h"
#include "model/screen_projection.h"
#include "model/shared_state.h"

namespace {

std::int16_t next_record(std::int16_t record) {
  return static_cast<std::int16_t>((record + 1) % position_count);
}

std::int16_t previous_record(std::int16_t record) {
  if (record == 0) record = position_count;
  return static_cast<std::int16_t>((record - 1) % position_count);
}

void set_type(std::int16_t record, std::int16_t type_code) {
  rec[static_cast<std::size_t>(record)] = type_code;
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

// Type 0 blackens the whole inside first, unlike the start-up drawing.
std::int16_t set_type_zero(std::int16_t record, int /*key_code*/) {
  set_type(record, 0);
  fill_marker(record, colour::black);
  const projection::Pixel point = projection::point_of(record);
  putpixel(point.x, point.y, colour::white);
  return next_record(record);
}

std::int16_t set_type_from_digit(std::int16_t record, int key_code) {
  const auto type_code = static_cast<std::int16_t>(key_code - '0');
  set_type(record, type_code);
  paint_type(record, type_code);
  return next_record(record);
}

// Leaves the current position as + or - would, for the pointed-at record.
std::int16_t move_to(std::int16_t record, int target_record) {
  draw_marker(record, colour::black);
  return static_cast<std::int16_t>(target_record);
}

using Action = std::int16_t (*)(std::int16_t record, int argument);

struct KeyBinding {
  int key_code = 0;
  Action action = nullptr;
};

constexpr std::array<KeyBinding, 9> key_actions = {{
    {'+', move_forward},
    {'-', move_back},
    {'0', set_type_zero},
    {'1', set_type_from_digit},
    {'2', set_type_from_digit},
    {'3', set_type_from_digit},
    {'4', set_type_from_digit},
    {'5', set_type_from_digit},
    {'6', set_type_from_digit},
}};

struct Command {
  Action action = nullptr;
  int argument = 0;
};

std::optional<Command> key_command(int key_code) {
  for (const KeyBinding& binding : key_actions) {
    if (binding.key_code == key_code) return Command{binding.action, key_code};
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

}  // namespace

std::int16_t editing_loop() {
  std::int16_t current = 0;
  for (;;) {
    draw_marker(current, colour::white);
    gotoxy(1, 1);
    gprintf("RNr.: %3d\n", current);
    gprintf("Type: %3d\n", rec[static_cast<std::size_t>(current)]);
    const Input input = read_input();
    if (input.kind == Input::Kind::key && input.key_code == esc_key_code) return 0;
    const std::optional<Command> command =
        input.kind == Input::Kind::key ? key_command(input.key_code) : pointer_command(input, current);
    if (command) current = command->action(current, command->argument);
  }
}
