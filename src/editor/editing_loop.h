// The stage that lets the user walk the positions and set their types.
#pragma once

#include <cstdint>
#include <string>

#include "model/shared_state.h"

// What editing_loop returns: Esc (or a quit request, which the backend turns
// into Esc) keeps the codes for the save; Ctrl+Q twice leaves them unsaved.
inline constexpr std::int16_t editing_saves = 0;
inline constexpr std::int16_t editing_leaves_unsaved = 1;

// The key code of Ctrl+Q, pressed twice to leave without saving.
inline constexpr int leave_key_code = 17;

// Runs until Esc or Ctrl+Q twice; returns one of the two values above.
std::int16_t editing_loop();

// Whether the editor does something with a key that sends `key_code` (as
// the second code of a key that sends two when `second_code`): the page
// leaves the browser the shortcuts of keys the editor has no use for.
bool editor_acts_on_key(int key_code, bool second_code);

// The words for what a step changed ("Record 4 set to type 3.", "Forward.",
// "Nothing changed."; none when there is nothing to say), and for where the
// editor is after it ("record 12: 8 degrees at 45 degrees, type 3") or what
// it asks: each appended to `text`.
void append_change_words(std::string& text, const EditingStep& step);
void append_place_words(std::string& text, const EditingStep& step);
// The name of the step's change as the page knows it ("set", "leave_asked").
const char* step_change_name(StepChange change);
