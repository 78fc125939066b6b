// The bytes of a table as spreadsheets save them, made UTF-8: a byte order
// mark of UTF-8 or UTF-16 (little or big end first), and Windows-1252 text
// where the bytes are not UTF-8. Start at table_text.
#pragma once

#include <string>
#include <string_view>

namespace interchange {

// The table's text in UTF-8, without a byte order mark: `bytes` themselves
// when they are UTF-8 already, else `decoded`. UTF-16 with a mark
// is decoded (a lone surrogate or a last odd byte becomes U+FFFD); bytes
// that are no well-formed UTF-8 are read as Windows-1252, whose five unused
// bytes stay the C1 control characters of the same number.
std::string_view table_text(std::string_view bytes, std::string& decoded);

}  // namespace interchange
