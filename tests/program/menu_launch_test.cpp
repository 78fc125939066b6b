// The menu launch through the built program: the words the desktop entry
// passes without a file (--from-desktop and two empty names), with a home
// folder and a documents folder of the test's own, headless with a key
// script. A new pattern-N.dat appears in the documents folder, or the home
// folder, and nothing that was there is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

std::string padded(std::string head) {
  head.resize(190, '0');
  return head;
}

const std::vector<std::string> menu_words = {"--from-desktop", "--display=headless", "--keys=-", "--", "", ""};

// Each case: the documents folder user-dirs.dirs names (empty: none named),
// whether it exists, the files already in the folder the pattern goes to,
// the keys (the first closes the box that says where the pattern goes), and
// then the exit code, the new file's name in that folder ("" for none) and
// what it holds.
struct MenuCase {
  std::string named_documents;
  bool documents_exist = true;
  std::vector<std::pair<std::string, std::string>> files_before;
  std::string keys;
  int exit_code = 0;
  std::string new_file;
  std::string saved;
};

TEST(MenuLaunch, StartsANewPatternInTheDocumentsFolder) {
  const std::vector<MenuCase> cases = {
      {"Docs", true, {}, "\r3\x1b", 0, "pattern-1.dat", padded("3")},
      // The first key closes the box and sets nothing.
      {"Docs", true, {}, "45\x1b", 0, "pattern-1.dat", padded("5")},
      {"Docs", true, {{"pattern-1.dat", "kept"}, {"pattern-3.dat", ""}}, "\r\x1b", 0, "pattern-2.dat", padded("")},
      // Left without saving: the file made for the pattern goes again.
      {"Docs", true, {{"pattern-1.dat", "kept"}}, "\r2\x11\x11", 4, "", ""},
      // No documents folder named, or one that does not exist: the home folder.
      {"", true, {}, "\r6\x1b", 0, "pattern-1.dat", padded("6")},
      {"Missing", false, {{"notes.txt", "mine"}}, "\r\x1b", 0, "pattern-1.dat", padded("")},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.named_documents + " " + testing::PrintToString(c.keys));
    const ScratchDir home;
    std::filesystem::create_directories(home.path() / ".config");
    if (!c.named_documents.empty()) {
      write_whole_file(home.file(".config/user-dirs.dirs"),
                       "XDG_DOCUMENTS_DIR=\"$HOME/" + c.named_documents + "\"\n");
      if (c.documents_exist) std::filesystem::create_directories(home.path() / c.named_documents);
    }
    const std::filesystem::path folder = c.documents_exist && !c.named_documents.empty()
                                             ? home.path() / c.named_documents
                                             : home.path();
    std::vector<std::string> names_after = list_dir(folder);
    for (const auto& [name, bytes] : c.files_before) {
      write_whole_file((folder / name).string(), bytes);
      names_after.push_back(name);
    }
    if (!c.new_file.empty()) names_after.push_back(c.new_file);
    std::sort(names_after.begin(), names_after.end());

    const RunResult run = run_program(MORVILKA_BINARY, menu_words,
                                      {.stdin_bytes = c.keys,
                                       .env = {{"HOME", home.path().string()},
                                               {"XDG_CONFIG_HOME", home.file(".config")}},
                                       .working_dir = home.path()});
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_EQ(list_dir(folder), names_after);
    if (!c.new_file.empty()) {
      EXPECT_EQ(read_whole_file((folder / c.new_file).string()), c.saved);
    }
    for (const auto& [name, bytes] : c.files_before) EXPECT_EQ(read_whole_file((folder / name).string()), bytes);
  }
}

// Neither a documents folder nor a home folder: the program says so, and
// makes nothing.
TEST(MenuLaunch, SaysWhenThereIsNoFolderForTheNewPattern) {
  const ScratchDir dir;
  const RunResult run = run_program(MORVILKA_BINARY, menu_words,
                                    {.stdin_bytes = "\x1b",
                                     .env = {{"HOME", dir.file("missing")}, {"XDG_CONFIG_HOME", dir.file("missing")}},
                                     .working_dir = dir.path()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(split(run.err, '\n').at(0),
            "morvilka: cannot start a new pattern: neither a documents folder nor the home folder (HOME) was found");
  EXPECT_TRUE(list_dir(dir.path()).empty());
}

}  // namespace
