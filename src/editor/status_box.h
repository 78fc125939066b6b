// The editing loop's question and message where the status cannot be seen
// (the window in full screen): each in a box over the chart. Each returns
// the editing loop's result when the answer ends the editing, and nothing
// when the editing goes on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The question after one Ctrl+Q: Ctrl+Q again (or Y, or its button) leaves
// without saving; Esc ends the editing and saves, as it always does; N,
// Enter, its button or any other key closes the box and does nothing else.
std::optional<std::int16_t> ask_leave_in_box();

// What the status says of the whole session (`note`): Esc ends the editing
// and saves; Enter, the button or any other key closes the box and does
// nothing else.
std::optional<std::int16_t> tell_in_box(const std::string& note);
