// Decimal numbers from text; see decimal_text.h. The form is checked here and
// the digits turned into the nearest double by strtod, which the C standard
// libraries of both builds round correctly; the program sets no locale, so
// strtod's decimal point is the point.
#include "model/decimal_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

bool is_digit(char character) { return character >= '0' && character <= '9'; }

// The count of digits at the start of `text`.
std::size_t digits_at(std::string_view text) {
  std::size_t count = 0;
  while (count < text.size() && is_digit(text[count])) ++count;
  return count;
}

// Whether `text` is in the form decimal_of reads.
bool has_decimal_form(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  std::size_t mantissa_digits = digits_at(text);
  text.remove_prefix(mantissa_digits);
  if (text.starts_with('.')) {
    text.remove_prefix(1);
    const std::size_t fraction_digits = digits_at(text);
    mantissa_digits += fraction_digits;
    text.remove_prefix(fraction_digits);
  }
  if (mantissa_digits == 0) return false;
  if (text.empty()) return true;
  if (text.front() != 'e' && text.front() != 'E') return false;
  text.remove_prefix(1);
  if (text.starts_with('-') || text.starts_with('+')) text.remove_prefix(1);
  const std::size_t exponent_digits = digits_at(text);
  return exponent_digits > 0 && exponent_digits == text.size();
}

}  // namespace

std::optional<double> decimal_of(std::string_view text) {
  if (!has_decimal_form(text)) return std::nullopt;
  const std::string terminated(text);
  errno = 0;
  const double value = std::strtod(terminated.c_str(), nullptr);
  // Out of range: too large, or so small that nothing of it is left.
  if (!std::isfinite(value) || (errno == ERANGE && value == 0.0)) return std::nullopt;
  return value;
}
