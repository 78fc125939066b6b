// The editing loop: one position at a time is current, outlined in white and
// described by two status lines; + and - move, the digits 0..6 set its type
// and move on, Esc ends. Each key's action is a row of key_actions below.
#include "editor/editing_loop.h"

#include <array>
#include <cstdint>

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

using KeyAction = std::int16_t (*)(std::int16_t record, int key_code);

struct KeyBinding {
  int key_code = 0;
  KeyAction action = nullptr;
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

}  // namespace

std::int16_t editing_loop() {
  std::int16_t current = 0;
  for (;;) {
    draw_marker(current, colour::white);
    gotoxy(1, 1);
    gprintf("RNr.: %3d\n", current);
    gprintf("Type: %3d\n", rec[static_cast<std::size_t>(current)]);
    const int key_code = getch();
    if (key_code == esc_key_code) return 0;
    for (const KeyBinding& binding : key_actions) {
      if (binding.key_code == key_code) {
        current = binding.action(current, key_code);
        break;
      }
    }
  }
}
