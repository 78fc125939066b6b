// SOURCE_DATE_EPOCH read and written as a date; see source_date.h.
#include "os/source_date.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace os {

namespace {

// Holds for 0 to 99 only: 7 gives "07", but 100 would put ':' first, since 100 / 10 is added to
// '0' as one character.
std::string two_digits(unsigned value) { return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10); }

}  // namespace

std::string source_date() {
  const char* const text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr) return {};
  const std::string_view digits = text;
  std::int64_t seconds = 0;
  // from_chars skips no spaces and takes no plus sign, so " 5" and "+5" fail; it stops quietly at
  // the first non-digit, so "12x" is caught only by comparing `end` below.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
  // Years past 9999 have no place in the date's four digits.
  constexpr std::int64_t last_second_of_9999 = 253402300799;
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || seconds < 0 ||
      seconds > last_second_of_9999) {
    return {};
  }
  using namespace std::chrono;
  const sys_seconds moment{std::chrono::seconds{seconds}};
  const sys_days day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss time{moment - day};
  // The year needs no padding: the range check keeps it within 1970 to 9999. For example, 86461 is
  // day 1 plus 61 seconds, giving "1970-01-02T00:01:01Z".
  return std::to_string(static_cast<int>(date.year())) + "-" + two_digits(static_cast<unsigned>(date.month())) + "-" +
         two_digits(static_cast<unsigned>(date.day())) + "T" + two_digits(static_cast<unsigned>(time.hours().count())) +
         ":" + two_digits(static_cast<unsigned>(time.minutes().count())) + ":" +
         two_digits(static_cast<unsigned>(time.seconds().count())) + "Z";
}

}  // namespace os
