// Ctrl+Q, Ctrl+Z and Ctrl+Y through the built program in headless mode: key
// scripts in, the exit code, the output file and the folder out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

// `head`, then zeros up to 190 codes.
std::string padded(std::string head) {
  head.resize(190, '0');
  return head;
}

// Ctrl+Q (17) asks, and leaves without saving when it comes again at once;
// Ctrl+Z (26) and Ctrl+Y (25) undo and redo. Each script runs on an output
// that exists (two names, IN.DAT and OUT.DAT) and, from "new", on one that
// does not; left unsaved, the first stays byte for byte, the second is not made.
TEST(EditingLoop, KeysBeyondTheTableThroughTheProgram) {
  const std::string old_output = padded("6543210");
  const struct {
    std::string keys;
    bool leaves_unsaved;
    std::string saved;
  } cases[] = {
      {"3\x11\x11", true, ""},
      {"\x11\x11", true, ""},
      {"\x11" "4", false, padded("4")},                    // any other key goes on editing
      {"\x11+\x11", false, padded("")},                     // not at once: asks again
      {"\x11\x1b" "5", false, padded("")},                  // Esc still saves
      {std::string("\0\x11\0\x11", 4), false, padded("")},  // Alt+W (0, 17) is no Ctrl+Q
      {"35\x1a", false, padded("3")},
      {"35\x1a\x1a\x19", false, padded("3")},
      {"35\x1a\x1a" "2", false, padded("2")},
      // A new change drops what could be redone: the undone 1 is gone for good.
      {"1\x1a" "2\x1a", false, padded("")},
      {"1\x1a" "2\x1a\x19", false, padded("2")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    for (const bool from_new : {true, false}) {
      ScratchDir dir;
      std::vector<std::string> args = {"--keys=-"};
      if (!from_new) {
        write_whole_file(dir.file("IN.DAT"), padded(""));
        write_whole_file(dir.file("OUT.DAT"), old_output);
        args.emplace_back("IN.DAT");
      }
      args.emplace_back("OUT.DAT");
      const RunResult run = run_program(MORVILKA_BINARY, args, {.stdin_bytes = c.keys, .working_dir = dir.path()});
      EXPECT_EQ(run.exit_code, c.leaves_unsaved ? 4 : 0) << run.err;
      if (c.leaves_unsaved) {
        EXPECT_EQ(run.err, "morvilka: left without saving; OUT.DAT was not written\n");
        const std::vector<std::string> left_alone =
            from_new ? std::vector<std::string>{} : std::vector<std::string>{"IN.DAT", "OUT.DAT"};
        EXPECT_EQ(list_dir(dir.path()), left_alone);
        if (!from_new) {
          EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), old_output);
        }
      } else {
        EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), c.saved);
      }
    }
  }
}

// Leaving unsaved writes no codes, but a --screenshot is a request of its
// own and is still saved; one that cannot be saved is said, and the exit
// code stays the one for leaving.
TEST(EditingLoop, LeavingUnsavedStillSavesTheScreenshot) {
  const struct {
    std::string picture;
    std::vector<std::string> folder;
    std::string err;
  } cases[] = {
      {"q.png", {"q.png"}, "morvilka: left without saving; OUT.DAT was not written\n"},
      {"no-such-folder/q.png", {},
       "morvilka: cannot save the picture no-such-folder/q.png: the folder no-such-folder does not exist; name a "
       "file in a folder that can be written\nmorvilka: left without saving; OUT.DAT was not written\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    ScratchDir dir;
    const RunResult run = run_program(MORVILKA_BINARY, {"--keys=-", "--screenshot=" + c.picture, "OUT.DAT"},
                                      {.stdin_bytes = "1\x11\x11", .working_dir = dir.path()});
    EXPECT_EQ(run.exit_code, 4);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(list_dir(dir.path()), c.folder);
    if (!c.folder.empty()) {
      EXPECT_TRUE(read_whole_file(dir.file("q.png")).starts_with("\x89PNG\r\n\x1a\n"));
    }
  }
}

}  // namespace
