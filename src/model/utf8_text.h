// UTF-8 text from outside (a table, a file of names): which of its bytes are
// characters that may be shown as they are. Start at printable_char_length.
#pragma once

#include <cstddef>
#include <string_view>

// The length in bytes of the printable character at the start of `text`: 1
// for a printable ASCII character, 2 to 4 for a well-formed UTF-8 sequence
// (no overlong form, UTF-16 surrogate, C1 control or code point past
// U+10FFFF); 0 for anything else: a control character, DEL, a byte that
// begins no character, or a sequence cut short.
std::size_t printable_char_length(std::string_view text);
