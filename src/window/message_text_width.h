// How wide a line of a message box is: measured in the font SDL's box draws
// with on X11 (message_text_width_x11.cpp), or estimated from its characters
// where that font cannot be had (message_text_width_none.cpp).
#pragma once

#include "window/message_lines.h"

// The widest a line of the box may be: the box, its margins and a window
// manager's frame then fit a 640-pixel screen.
constexpr int box_line_max_px = 560;

// The width of a line in the box's font, for as long as the returned
// function lives.
[[nodiscard]] LineWidth box_line_width();
