// The editing loop through the built program in headless mode: key scripts
// in, the saved file and the screenshot's pixels out.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "graphics/graphics.h"
#include "image/png_image.h"
#include "png_reading.h"
#include "test_support.h"

namespace {

struct Session {
  int exit_code = -1;
  std::string saved;
  IndexedImage shot;
};

// Runs one headless session; `input` empty means the one-name form ("new").
Session run_session(const std::string& keys, const std::string& input = "", bool from_new = true) {
  ScratchDir dir;
  std::vector<std::string> args = {"--keys=-", "--screenshot=" + dir.file("shot.png")};
  if (!from_new) {
    write_whole_file(dir.file("IN.DAT"), input);
    args.emplace_back("IN.DAT");
  }
  args.emplace_back("OUT.DAT");
  const RunResult run = run_program(MORVILKA_BINARY, args, {.stdin_bytes = keys, .working_dir = dir.path()});
  Session session;
  session.exit_code = run.exit_code;
  session.saved = read_whole_file(dir.file("OUT.DAT"));
  std::string error;
  auto image = read_indexed_png(dir.file("shot.png"), error);
  EXPECT_TRUE(image.has_value()) << error;
  if (image) session.shot = *image;
  return session;
}

Session run_on_file(const std::string& input, const std::string& keys) { return run_session(keys, input, false); }

int at(const IndexedImage& image, int x, int y) {
  return image.pixels[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)];
}

// The two status lines as the console draws them, compared cell for cell.
void expect_status(const IndexedImage& image, int record, int code) {
  ScreenSettings settings;
  settings.display = DisplayKind::headless;
  reset_screen(settings);
  gotoxy(1, 1);
  gprintf("RNr.: %3d\n", record);
  gprintf("Type: %3d\n", code);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 72; ++x) {
      ASSERT_EQ(at(image, x, y), screen.at(x, y)) << "status pixel " << x << "," << y;
    }
  }
}

// Colour of the outline of the square centred on (px, py), if it is one colour.
int outline_colour(const IndexedImage& image, int px, int py) {
  const int colour = at(image, px - 3, py - 3);
  for (int d = -3; d <= 3; ++d) {
    for (const auto& [x, y] : {std::pair{px + d, py - 3}, std::pair{px + d, py + 3}, std::pair{px - 3, py + d},
                              std::pair{px + 3, py + d}}) {
      if (at(image, x, y) != colour) return -1;
    }
  }
  return colour;
}

std::string zeros(int count) { return std::string(static_cast<std::size_t>(count), '0'); }

// Points of records used below (640x480).
constexpr std::pair<int, int> point_0 = {427, 239};
constexpr std::pair<int, int> point_1 = {347, 236};
constexpr std::pair<int, int> point_189 = {552, 259};

TEST(EditingLoop, FirstPassHighlightsRecordZero) {
  const Session s = run_session("");
  EXPECT_EQ(s.exit_code, 0);
  EXPECT_EQ(s.saved, zeros(190));
  expect_status(s.shot, 0, 0);
  EXPECT_EQ(outline_colour(s.shot, point_0.first, point_0.second), 15);
  EXPECT_EQ(outline_colour(s.shot, point_1.first, point_1.second), 0);
}

TEST(EditingLoop, KeyScriptsMoveAndSetAsTheKeyTableSays) {
  const struct {
    std::string keys;
    int current;
    std::string saved;
  } cases[] = {
      {"-", 189, zeros(190)},                                 // 0 wraps back to 189
      {"-+", 0, zeros(190)},                                  // 189 wraps on to 0
      {"-5", 0, zeros(189) + "5"},                            // a digit on 189 moves on to 0
      {"++-", 1, zeros(190)},
      {"3+5", 3, "305" + zeros(187)},
      {"\x03" "5", 1, "5" + zeros(189)},                       // Ctrl+C is just a key
      {std::string("\0+", 2), 1, zeros(190)},                 // second code 43 moves like +
      {"HPKM", 0, zeros(190)},                                // the arrows' scan codes without the 0: ignored
      {std::string("\0\x1b" "3", 3), 0, zeros(190)},          // second code 27 ends like Esc
      {std::string("\0" "4", 2), 1, "4" + zeros(189)},        // second code 52 sets type 4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    const Session s = run_session(c.keys);
    EXPECT_EQ(s.saved, c.saved);
    expect_status(s.shot, c.current, c.saved[static_cast<std::size_t>(c.current)] - '0');
  }
}

TEST(EditingLoop, OddCodeIsShownOutlinedAndKeptUntilReplaced) {
  const std::string input = "7" + zeros(189);
  const Session waiting = run_on_file(input, "");
  expect_status(waiting.shot, 0, 7);
  const Session left = run_on_file(input, "+");
  EXPECT_EQ(left.saved, input);
  EXPECT_EQ(outline_colour(left.shot, point_0.first, point_0.second), 0);
  // No dot and no fill: the inside shows only what was under it (the axis is on row 238).
  EXPECT_EQ(at(left.shot, point_0.first, point_0.second), 0);
  EXPECT_EQ(at(left.shot, point_0.first, 238), 15);
  const Session replaced = run_on_file(input, "2");
  EXPECT_EQ(replaced.saved, "2" + zeros(189));
  EXPECT_EQ(at(replaced.shot, point_0.first, point_0.second), 9);
}

TEST(EditingLoop, KeyZeroBlackensTheInsideThenSetsTheDot) {
  const auto [px, py] = point_0;
  for (const std::string& input : {"3" + zeros(189), zeros(190)}) {
    SCOPED_TRACE(input.substr(0, 1));
    const Session s = run_on_file(input, "0");
    EXPECT_EQ(s.saved, zeros(190));
    for (int y = py - 2; y <= py + 2; ++y) {
      for (int x = px - 2; x <= px + 2; ++x) {
        EXPECT_EQ(at(s.shot, x, y), x == px && y == py ? 15 : 0) << x << "," << y;
      }
    }
    EXPECT_EQ(outline_colour(s.shot, px, py), 0);
  }
  // Untouched by the key, a type-0 marker still shows the axis inside it.
  const Session before = run_on_file(zeros(190), "+");
  EXPECT_EQ(at(before.shot, px - 2, 238), 15);
}

TEST(EditingLoop, OverlappingPairOneAndOneEightyOne) {
  std::string input = zeros(190);
  input[1] = '2';
  input[181] = '4';
  const int x = point_1.first;
  // Passing over record 1 leaves its black bottom edge across record 181's top inside row.
  const Session passed = run_on_file(input, "++");
  const int rows_passed[] = {0, 9, 9, 9, 9, 0, 0, 2, 2, 2, 2, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(at(passed.shot, x, 233 + i), rows_passed[i]) << "row " << 233 + i;
  // Setting record 1's type draws its whole square over record 181's top edge.
  const Session set = run_on_file(input, "+3");
  const int rows_set[] = {0, 3, 3, 3, 3, 3, 0, 2, 2, 2, 2, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(at(set.shot, x, 233 + i), rows_set[i]) << "row " << 233 + i;
}

TEST(EditingLoop, EscAtOnceSavesTheCodesAsRead) {
  const std::string input = "0123456789" + std::string(180, '4');
  const Session s = run_on_file(input, "\x1b" "5555");
  EXPECT_EQ(s.saved, input);
  EXPECT_EQ(outline_colour(s.shot, point_189.first, point_189.second), 0);
}

// The key table alone, as a model of what a long script must leave in the
// file; `changes` counts the digits that changed a code.
std::string model_of_keys(const std::string& keys, std::size_t& changes) {
  std::string codes = zeros(190);
  int current = 0;
  changes = 0;
  for (const char key : keys) {
    if (key == 27) break;
    if (key == '+') current = (current + 1) % 190;
    if (key == '-') current = (current + 189) % 190;
    if (key >= '0' && key <= '6') {
      if (codes[static_cast<std::size_t>(current)] != key) ++changes;
      codes[static_cast<std::size_t>(current)] = key;
      current = (current + 1) % 190;
    }
  }
  return codes;
}

// Random keys from a fixed seed: mostly digits and moves, now and then any
// other byte of the key table's "any other key" (Esc, Ctrl+Q, Ctrl+Y, Ctrl+Z
// and the arrows, which act, become +).
std::string random_keys(std::size_t count) {
  std::mt19937 generator(20261221);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<int> pick(0, 9);
  std::string keys;
  keys.reserve(count);
  while (keys.size() < count) {
    const int choice = pick(generator);
    char key = static_cast<char>(choice < 4 ? '0' + pick(generator) % 7 : choice < 6 ? '+' : choice < 8 ? '-' : any_byte(generator));
    const bool arrow = !keys.empty() && keys.back() == '\0' && std::string_view("HPKM").find(key) != std::string_view::npos;
    if (key == 27 || key == 17 || key == 25 || key == 26 || arrow) key = '+';
    keys.push_back(key);
  }
  return keys;
}

TEST(EditingLoop, AMillionRandomKeysMatchTheKeyTableKeepingOnlyTheirChanges) {
  const std::size_t key_counts[] = {1000, 1000000};
  long rss_kb[2] = {0, 0};
  std::size_t changes = 0;
  for (int i = 0; i < 2; ++i) {
    const std::string keys = random_keys(key_counts[i]);
    ScratchDir dir;
    write_whole_file(dir.file("keys"), keys);
    // GNU time reports the peak of the program alone: a child spawned straight
    // from this big test process would be charged with this process's memory.
    const RunResult run =
        run_program("/usr/bin/time", {"-f", "%M", MORVILKA_BINARY, "--keys=keys", "OUT.DAT"}, {.working_dir = dir.path()});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), model_of_keys(keys, changes));
    rss_kb[i] = std::stol(run.err.substr(run.err.find_last_of('\n', run.err.size() - 2) + 1));
  }
  // Nothing is kept per key, only the undo history: two bytes per change of
  // a code, allowed four for the sanitizers' bookkeeping.
  const auto history_kb = static_cast<long>(changes * 4 / 1024);
  EXPECT_LT(rss_kb[1], rss_kb[0] + 1024 + history_kb)
      << rss_kb[0] << " KiB, then " << rss_kb[1] << " KiB for " << changes << " changes";
}

}  // namespace
