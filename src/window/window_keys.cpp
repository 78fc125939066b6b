// SDL's key events into the PC keyboard table (window_keys.h).
#include "window/window_keys.h"

#include <optional>
#include <utility>

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

// SDL numbers its scancodes as USB HID usage ids, which the table goes by.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_0 == 39 && SDL_SCANCODE_RETURN == 40 && SDL_SCANCODE_F1 == 58 &&
              SDL_SCANCODE_UP == 82 && SDL_SCANCODE_KP_1 == 89 && SDL_SCANCODE_KP_PERIOD == 99);

namespace {

HeldModifiers held_modifiers(std::uint16_t modifiers) {
  HeldModifiers held;
  held.shift = (modifiers & KMOD_SHIFT) != 0;
  held.ctrl = (modifiers & KMOD_CTRL) != 0;
  held.alt = (modifiers & KMOD_ALT) != 0;
  held.alt_gr = (modifiers & (KMOD_RALT | KMOD_MODE)) != 0;
  held.num_lock = (modifiers & KMOD_NUM) != 0;
  return held;
}

}  // namespace

KeyResult KeyTranslator::key_down(int scancode, std::uint16_t modifiers, bool repeat) {
  const HeldModifiers held = held_modifiers(modifiers);
  KeyResult result;
  if (is_fullscreen_toggle(scancode, held)) {
    last_press_gave_codes_ = true;
    result.toggle_fullscreen = !repeat;   // holding the key must not flicker
    return result;
  }
  std::optional<std::vector<int>> codes = key_press_codes(scancode, held);
  last_press_gave_codes_ = codes.has_value();
  if (codes) result.codes = std::move(*codes);
  return result;
}

std::vector<int> KeyTranslator::text_input(std::string_view utf8) {
  // The text SDL types for a press that gave its own codes, e.g. "x" for Alt+X.
  if (last_press_gave_codes_) return {};
  return text_codes(utf8);
}
