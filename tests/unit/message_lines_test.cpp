// The message box's lines: a table of texts around the points where a line
// breaks, in the estimate of 10 pixels a character with lines of at most 100,
// and messages of every length up to 400 characters in a font whose letters
// differ in width: every line fits, and nothing is lost.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "window/message_lines.h"

namespace {

constexpr int line_max_px = 100;

struct BreakCase {
  const char* what;
  const char* text;
  const char* expected;
};

std::ostream& operator<<(std::ostream& out, const BreakCase& c) { return out << c.what; }

class MessageLines : public testing::TestWithParam<BreakCase> {};

TEST_P(MessageLines, BreakWhereALineWouldBeTooWide) {
  EXPECT_EQ(broken_to_fit(GetParam().text, line_max_px, estimated_width_px), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    AroundTheBreaks, MessageLines,
    testing::Values(BreakCase{"nothing", "", ""}, BreakCase{"one word that just fits", "abcdefghij", "abcdefghij"},
                    BreakCase{"one word a character too wide", "abcdefghijk", "abcdefghij\nk"},
                    BreakCase{"two words that just fit", "abcd efghi", "abcd efghi"},
                    BreakCase{"two words a character too wide", "abcd efghij", "abcd\nefghij"},
                    BreakCase{"the next word starts the line", "abcde fghij klm", "abcde\nfghij klm"},
                    BreakCase{"its own breaks stay", "ab\ncd\n", "ab\ncd\n"},
                    BreakCase{"a break just before its own", "abcde fghij\nk", "abcde\nfghij\nk"},
                    BreakCase{"a word too wide after a short one", "ab cdefghijklmnop", "ab\ncdefghijkl\nmnop"},
                    BreakCase{"a word three lines wide", "abcdefghijabcdefghijab", "abcdefghij\nabcdefghij\nab"},
                    BreakCase{"characters of two bytes are not split",
                              "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
                              "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\n\xc3\xa9"}),
    [](const testing::TestParamInfo<BreakCase>& param) { return "case_" + std::to_string(param.index); });

// A font like the box's: W and m wide, i and l narrow, the rest between.
int proportional_width_px(std::string_view line) {
  int width = 0;
  for (const char c : line) {
    width += (c == 'W' || c == 'm') ? 16 : (c == 'i' || c == 'l' || c == ' ') ? 4 : 9;
  }
  return width;
}

// The text without its spaces and line breaks: what a break must not lose.
std::string printed(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ' && c != '\n') out += c;
  }
  return out;
}

TEST(MessageLines, EveryLengthFitsAndLosesNothing) {
  const std::string words = "The codes were saved to /tmp/morvilka-rescue-WmWmWm.dat instead; ";
  for (std::size_t length = 0; length <= 400; ++length) {
    std::string text;
    while (text.size() < length) text += words;
    text.resize(length);
    const std::string broken = broken_to_fit(text, line_max_px, proportional_width_px);
    std::istringstream lines(broken);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(proportional_width_px(line), line_max_px) << "length " << length << ": " << line;
    }
    EXPECT_EQ(printed(broken), printed(text)) << "length " << length;
  }
}

}  // namespace
