// Writing the table: plain formatting, without the CSV library that reading
// needs, so that the web page's build writes the same bytes as the program.
// Start at format_table.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "interchange/position_csv.h"
#include "interchange/position_table_stages.h"
#include "model/screen_projection.h"
#include "model/sidecar.h"

namespace interchange {

namespace {

// Numbers are formatted with snprintf in the "C" locale (the program sets no
// other), since the web page's C++ library has no floating-point to_chars.

// `decimals` after the point, rounded to nearest as printf rounds (exactly).
void append_fixed(std::string& text, double value, int decimals) {
  std::array<char, 400> digits = {};
  const int length = std::snprintf(digits.data(), digits.size(), "%.*f", decimals, value);
  text.append(digits.data(), static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(digits.size()) - 1)));
}

// The fewest significant digits that read back as the same double, written
// as to_chars writes them: fixed or exponent form, whichever is shorter,
// fixed on a tie.
void append_shortest(std::string& text, double value) {
  std::array<char, 64> exponent_form = {};
  int precision = 0;
  for (precision = 1; precision <= 17; ++precision) {
    std::snprintf(exponent_form.data(), exponent_form.size(), "%.*e", precision - 1, value);
    if (std::strtod(exponent_form.data(), nullptr) == value) break;
  }
  const std::string_view exponent_text = exponent_form.data();
  const std::string_view exponent_digits = exponent_text.substr(exponent_text.find('e') + 1);
  int exponent = 0;
  // "+02" or "-05": from_chars takes the minus sign but not the plus.
  const std::size_t digits_from = exponent_digits.starts_with('+') ? 1 : 0;
  std::from_chars(exponent_digits.data() + digits_from, exponent_digits.data() + exponent_digits.size(), exponent);
  std::string fixed_text;
  append_fixed(fixed_text, value, std::max(0, precision - 1 - exponent));
  text += fixed_text.size() <= exponent_text.size() ? std::string_view(fixed_text) : exponent_text;
}

}  // namespace

Point point_of(const Place& place) {
  const double direction_rad = projection::degrees_to_radians(place.direction_deg);
  const auto eccentricity = static_cast<long double>(place.eccentricity_deg);
  return {static_cast<double>(eccentricity * std::cos(static_cast<long double>(direction_rad))),
          static_cast<double>(eccentricity * std::sin(static_cast<long double>(direction_rad)))};
}

void append_number(std::string& text, double value, int decimals) {
  if (decimals < 0) {
    append_shortest(text, value);
  } else {
    append_fixed(text, value, decimals);
  }
}

void append_number(std::string& text, long long value) { text += std::to_string(value); }

void append_position_fields(std::string& text, std::size_t record, const Place& place) {
    const Point point = point_of(place);
  append_number(text, static_cast<long long>(record));
  text += ',';
  append_number(text, place.eccentricity_deg);
  text += ',';
  append_number(text, place.direction_deg);
  text += ',';
  append_number(text, point.x_deg, point_decimals);
  text += ',';
  append_number(text, point.y_deg, point_decimals);
}

std::string format_table(std::span<const Place> places, std::span<const std::int16_t> codes,
                         const TableChoice& choice) {
  std::string text(table_header);
  std::string eye;
  if (choice.eye) {
    eye = ',';
    eye += eye_name(*choice.eye);
  }
  if (choice.eye) text += ",eye";
  text += '\n';
  for (std::size_t record = 0; record < places.size() && record < codes.size(); ++record) {
    const int code = codes[record];
    if (code >= 0 && code < static_cast<int>(choice.skipped_types.size()) &&
        choice.skipped_types.at(static_cast<std::size_t>(code))) {
      continue;
    }
    append_position_fields(text, record, places[record]);
    text += ',';
    append_number(text, static_cast<long long>(code));
    text += eye;
    text += '\n';
  }
  return text;
}

std::string with_separator(std::string csv, Separator separator) {
  if (separator == Separator::comma) return csv;
  const auto is_number = [](std::string_view field) {
    return !field.empty() && field.find_first_of("0123456789") != std::string_view::npos &&
           field.find_first_not_of("0123456789.-+eE") == std::string_view::npos;
  };
  // Where the field from `at` ends: at the quote that no other quote follows
  // for a quoted one, else at the next separator or line end.
  const auto field_end = [&](std::size_t at) {
    if (csv[at] != '"') return std::min(csv.find_first_of(",\r\n", at), csv.size());
    for (std::size_t end = at + 1; end < csv.size(); ++end) {
      if (csv[end] != '"') continue;
      if (end + 1 >= csv.size() || csv[end + 1] != '"') return end + 1;
      ++end;
    }
    return csv.size();
  };
  std::string text;
  text.reserve(csv.size());
  std::size_t at = 0;
  while (at < csv.size()) {
    const std::size_t end = field_end(at);
    std::string field = csv.substr(at, end - at);
    if (is_number(field)) {
      std::replace(field.begin(), field.end(), '.', ',');
      text += field;
    } else if (field.find(';') != std::string::npos && !field.starts_with('"')) {
      text += '"';
      text += field;
      text += '"';
    } else {
      text += field;
    }
    if (end < csv.size()) text += csv[end] == ',' ? ';' : csv[end];
    at = end + 1;
  }
  return text;
}

}  // namespace interchange

std::vector<interchange::Place> places_of_positions() {
  std::vector<interchange::Place> places;
  places.reserve(position_count);
  for (int record = 0; record < position_count; ++record) {
    const PositionRecord& position = *pos[static_cast<std::size_t>(record)];
    places.push_back({position.radius, position.angle});
  }
  return places;
}
