// A decimal number written as text ("-3", "2.5", "1e-3"), read exactly as
// std::from_chars reads a double, on every standard library: the one the
// web page is built with has from_chars for whole numbers only.
#pragma once

#include <optional>
#include <string_view>

// The finite number that the whole of `text` writes: an optional minus,
// digits with an optional decimal point (at least one digit), and an
// optional exponent (e or E, an optional sign, digits); nullopt for
// anything else and for a number too large or too small for a double.
std::optional<double> decimal_of(std::string_view text);
