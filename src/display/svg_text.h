// What both looks of the SVG figure write the same way: a colour of the
// palette as #rrggbb, text with the XML specials escaped, and numbers.
#pragma once

#include <string>
#include <string_view>

#include "image/palette.h"

std::string colour_of(const Palette& palette, int colour_number);

// Characters of text content or of an attribute in double quotes, with the
// XML specials escaped.
void append_escaped(std::string& svg, std::string_view text);

// `value` with at most two decimals and no trailing zeros ("12.5", "3"), the
// same on every machine and in every locale.
std::string decimal(double value);
