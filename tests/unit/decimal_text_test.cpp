// Decimal numbers from text read as std::from_chars reads them on the native
// build, where the standard library has it for doubles: the same numbers, to
// the bit, and the same texts refused.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

#include "model/decimal_text.h"

namespace {

// What the table reader took before: from_chars over the whole text, finite.
std::optional<double> from_chars_reads(std::string_view text) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

TEST(DecimalText, ReadsAsFromChars) {
  constexpr std::string_view texts[] = {
      "0", "-0", "3", "-3", "2.5", "-27.000001", ".5", "5.", "-.5", "1e-3", "1E+2", "2.5e1", "0.1",
      "22.564773020827875", "123456789012345678901234567890", "4.9e-324", "1e-310", "1.7976931348623157e308",
      // refused
      "", "-", ".", "-.", "+1", " 1", "1 ", "1e", "1e+", "e5", "1.2.3", "1,5", "0x10", "inf", "-inf", "nan",
      "1e400", "-1e400", "1e-400", "--1", "\u22123"};
  for (const std::string_view text : texts) {
    const std::optional<double> expected = from_chars_reads(text);
    const std::optional<double> read = decimal_of(text);
    ASSERT_EQ(read.has_value(), expected.has_value()) << '"' << text << '"';
    if (expected) {
      EXPECT_EQ(read.value(), expected.value()) << text;
      EXPECT_EQ(std::signbit(read.value()), std::signbit(expected.value())) << text;
    }
  }
}

}  // namespace
