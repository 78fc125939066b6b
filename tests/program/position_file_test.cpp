// The position file through the built program: what each kind of input
// reads as, what is saved from it unedited, and that a saved file reads
// back into the same codes.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

// Runs the editor on `input` with `keys` and returns the saved bytes.
std::string edit(const std::string& input, const std::string& keys = "") {
  ScratchDir dir;
  write_whole_file(dir.file("IN.DAT"), input);
  const RunResult run =
      run_program(MORVILKA_BINARY, {"--keys=-", "IN.DAT", "OUT.DAT"}, {.stdin_bytes = keys, .working_dir = dir.path()});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "");
  return read_whole_file(dir.file("OUT.DAT"));
}

std::string digits(int count, int first = 0) {
  std::string text;
  for (int i = 0; i < count; ++i) text.push_back(static_cast<char>('0' + (first + i) % 7));
  return text;
}

std::string ten_crlf_lines() {
  std::string text;
  for (int line = 0; line < 10; ++line) text += digits(19, line) + "\r\n";
  return text;
}

std::string expected_from_ten_lines() {
  std::string text;
  for (int line = 0; line < 9; ++line) text += digits(19, line) + "\n";
  return text + digits(10, 9);
}

TEST(PositionFile, UneditedFilesAreSavedAsTheyReadAndReadBackTheSame) {
  const struct {
    const char* name;
    std::string input;
    std::string saved;
  } cases[] = {
      {"190 digits", digits(190), digits(190)},
      {"190 digits and CR LF", digits(190) + "\r\n", digits(190)},
      {"trailing text is never read", digits(190) + "junk after the end", digits(190)},
      {"100 digits", digits(100), digits(100)},
      {"empty", "", ""},
      {"ten CR LF lines of 19 digits", ten_crlf_lines(), expected_from_ten_lines()},
      {"Ctrl-Z at offset 50", digits(50) + "\x1a" + digits(140), digits(50)},
      {"carriage returns are skipped anywhere", "1\r2\r\r3" + digits(187), "123" + digits(187)},
      {"7 8 9 are kept", "789" + digits(187), "789" + digits(187)},
      {"other bytes come back as themselves", std::string("A -\t\xff") + '\0' + digits(184),
       std::string("A -\t\xff") + '\0' + digits(184)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string saved = edit(c.input);
    EXPECT_EQ(saved, c.saved);
    EXPECT_EQ(edit(saved), saved);
  }
}

TEST(PositionFile, EditsPastTheEndOfAShortFile) {
  // Records 100..149 had no character: each is saved as "?" before the edited
  // record 150, and the records after it stay unwritten.
  const std::string saved = edit(digits(100), std::string(150, '+') + "3");
  EXPECT_EQ(saved, digits(100) + std::string(50, '?') + "3");
  EXPECT_EQ(edit(saved), saved);
}

TEST(PositionFile, DigitKeysReplaceOddCodes) {
  const std::string input = "7-" + std::string("\n") + digits(187);
  EXPECT_EQ(edit(input, "123"), "123" + digits(187));
}

}  // namespace
