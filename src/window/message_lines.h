// The lines of a message box. SDL's box shows each line of its text as one
// line, however wide, so the text is broken between words to fit a width in
// pixels that the caller measures (message_text_width.h measures it in the
// box's own font). Start at broken_to_fit.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The width in pixels of one line of text as the box would draw it.
using LineWidth = std::function<int(std::string_view line)>;

// An estimate where the font is not known: 10 pixels a character.
[[nodiscard]] int estimated_width_px(std::string_view line);

// `text` with its lines broken between words wherever a line would be wider
// than `max_width_px`; a word wider than that alone is broken between its
// characters (never inside a UTF-8 sequence). The line breaks of `text` stay.
[[nodiscard]] std::string broken_to_fit(std::string_view text, int max_width_px, const LineWidth& width_px);
