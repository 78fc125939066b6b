// The role that an option's row gives its file is all the clash checks need:
// an option added to the table with a role, and no code of its own, is
// refused onto the run's own files, by their names, other names and links,
// on the real file system.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/options.h"
#include "driver/run_sequence.h"
#include "test_support.h"

namespace {

// The program's table with one more option, which sets nothing: its row alone.
std::vector<OptionRow> table_with(FileUse file) {
  std::vector<OptionRow> table(known_options().begin(), known_options().end());
  table.push_back({"--new", true, [](std::string_view /*value*/, Options& /*options*/) { return std::string(); }, file});
  return table;
}

TEST(OptionFileRoles, ANewOptionIsCheckedByItsRowAlone) {
  const FileUse writes{FileRole::writes, "the new file"};
  const FileUse writes_or_stream{FileRole::writes, "the new file", true};
  const FileUse reads{FileRole::reads, "the new file"};
  const FileUse replaces{FileRole::replaces, "the new file"};
  struct Case {
    const char* name;
    FileUse file;
    std::vector<std::string> words;   // after the program's name; DIR/ stands for the scratch folder
    bool saves_the_last_name;         // the run saves its codes to the last name, as the editing does
    bool refused;
  };
  const std::vector<Case> cases = {
      {"writes onto the input", writes, {"--new=DIR/in.dat", "DIR/in.dat", "DIR/out.dat"}, true, true},
      {"writes onto the input by another name", writes, {"--new=DIR/./in.dat", "DIR/in.dat"}, false, true},
      {"writes onto a hard link of the input", writes, {"--new=DIR/hard.dat", "DIR/in.dat"}, false, true},
      {"writes onto a symbolic link to the input", writes, {"--new=DIR/soft.dat", "DIR/in.dat"}, false, true},
      {"writes onto the output", writes, {"--new=DIR/out.dat", "DIR/in.dat", "DIR/out.dat"}, true, true},
      {"writes onto the keys", writes, {"--keys=DIR/keys", "--new=DIR/keys", "DIR/in.dat", "DIR/out.dat"}, true,
       true},
      {"writes a file of its own", writes, {"--new=DIR/new.txt", "DIR/in.dat", "DIR/out.dat"}, true, false},
      {"writes to standard output", writes_or_stream, {"--new=-", "DIR/in.dat"}, false, false},
      {"reads the output the run saves", reads, {"--new=DIR/hard.dat", "DIR/in.dat"}, true, true},
      {"reads the input", reads, {"--new=DIR/in.dat", "DIR/in.dat", "DIR/out.dat"}, true, false},
      {"reads what a picture would write over", reads, {"--new=DIR/soft.dat", "--render=DIR/in.dat", "DIR/x.dat"},
       false, true},
      {"replaces the input", replaces, {"--new=DIR/in.dat", "DIR/in.dat"}, false, true},
      {"replaces a file of its own", replaces, {"--new=DIR/new.txt", "DIR/in.dat"}, false, false},
      {"replaces what the picture writes", replaces, {"--new=DIR/new.png", "--render=DIR/new.png", "DIR/in.dat"},
       false, true},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    ScratchDir dir;
    write_whole_file(dir.file("in.dat"), std::string(190, '0'));
    std::filesystem::create_hard_link(dir.path() / "in.dat", dir.path() / "hard.dat");
    std::filesystem::create_symlink("in.dat", dir.path() / "soft.dat");
    std::vector<std::string> words = {"morvilka"};
    for (std::string word : test_case.words) {
      if (const std::size_t at = word.find("DIR/"); at != std::string::npos) word.replace(at, 4, dir.file(""));
      words.push_back(word);
    }
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    const std::vector<OptionRow> table = table_with(test_case.file);
    const Options options = parse_options(static_cast<int>(argv.size()), argv.data(), table);
    ASSERT_EQ(options.error, "");
    const std::string saved = test_case.saves_the_last_name ? options.words.back() : std::string();
    EXPECT_EQ(writes_over_its_own_files(options, saved), test_case.refused);
  }
}

}  // namespace
