// The help and the manual page: the build renders the help from the page,
// docs/morvilka.1. `morvilka --help` prints exactly the rendered text, every
// option the help documents is one the program accepts, and the page formats
// without a warning and shows every section and option. The page is checked
// with groff (Debian package groff-base); without it these tests are skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

// The full path of `program` on PATH, or an empty string.
std::string find_on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / program;
    std::error_code error;
    const auto status = std::filesystem::status(candidate, error);
    if (!error && std::filesystem::is_regular_file(status) &&
        (status.permissions() & std::filesystem::perms::others_exec) != std::filesystem::perms::none) {
      return candidate.string();
    }
  }
  return {};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The terms of the help's "Options:" list as printed, e.g. "-h, --help".
std::vector<std::string> documented_option_terms(const std::string& help) {
  std::vector<std::string> terms;
  bool in_options = false;
  for (const std::string& line : lines_of(help)) {
    if (line == "Options:") {
      in_options = true;
    } else if (in_options && line.empty()) {
      break;
    } else if (in_options && line.starts_with("  -")) {
      terms.push_back(line.substr(2, line.find("  ", 2) - 2));
    }
  }
  return terms;
}

// Each word a term stands for, with its value written out: "-h, --help" gives
// -h and --help, "--display=window|headless" one word per choice, an
// argument in capitals (N, FILE, DEG, TYPE, LENGTH, TYPES) a sample value, and an optional
// one ("--summary[=FILE]") the word without it and the word with it.
std::vector<std::string> option_words(const std::vector<std::string>& terms) {
  std::vector<std::string> words;
  for (const std::string& term : terms) {
    std::istringstream alternatives(term);
    std::string word;
    while (std::getline(alternatives, word, ',')) {
      if (word.starts_with(" ")) word.erase(0, 1);
      if (const std::size_t optional = word.find("[="); optional != std::string::npos && word.ends_with("]")) {
        words.push_back(word.substr(0, optional));
        word = word.substr(0, optional) + word.substr(optional + 1, word.size() - optional - 2);
      }
      const std::size_t equals = word.find('=');
      if (equals == std::string::npos) {
        words.push_back(word);
        continue;
      }
      const std::string name = word.substr(0, equals + 1);
      std::istringstream choices(word.substr(equals + 1));
      std::string choice;
      while (std::getline(choices, choice, '|')) {
        if (choice == "N") choice = "2";
        if (choice == "FILE") choice = "name";
        if (choice == "DEG") choice = "3";
        if (choice == "TYPE") choice = "0";
        if (choice == "LENGTH") choice = "85mm";
        if (choice == "TYPES") choice = "0";
        words.push_back(name + choice);
      }
    }
  }
  return words;
}

// The help as the build rendered it from the manual page.
std::string generated_help() { return read_whole_file(MORVILKA_HELP_TEXT); }

TEST(HelpAndManual, HelpPrintsTheTextMadeFromTheManualSource) {
  for (const std::string word : {"--help", "-h"}) {
    const RunResult run = run_program(MORVILKA_BINARY, {word});
    SCOPED_TRACE(word);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, generated_help());
    EXPECT_EQ(run.err, "");
  }
}

TEST(HelpAndManual, EveryDocumentedOptionIsAccepted) {
  const std::vector<std::string> words = option_words(documented_option_terms(generated_help()));
  const std::vector<std::string> expected = {
      "--display=window", "--display=headless", "--scale=2", "--scale=fit", "--keys=name",
      "--screenshot=name", "--render=name", "--types=name", "--eye=right", "--eye=left", "--name=TEXT",
      "--description=TEXT", "--title=TEXT", "--style=print", "--style=screen",
      "--width=85mm", "--blind-spot", "--paper=a4", "--paper=letter", "--export=name",
      "--skip=0", "--sep=comma", "--sep=semicolon",
      "--import=name", "--snap=3", "--preset=NAME", "--preset=list", "--assign=one-to-one", "--skip-meridian",
      "--fill=0", "--report=name", "--mirror", "--diff", "--summary",
      "--summary=name", "--palette=vga", "--palette=colorblind", "--from-desktop", "--stats", "-h", "--help",
      "--version", "--"};
  // The options that go with one kind of run only, and a run each goes with.
  const std::vector<std::pair<std::string, std::string>> figure_options = {
      {"--types=", "--render=name.svg"}, {"--title=", "--render=name.svg"}, {"--paper=", "--render=name.pdf"},
      {"--style=", "--render=name.svg"}, {"--width=", "--render=name.svg"}, {"--blind-spot", "--render=name.svg"},
      {"--skip=", "--export=name.csv"}};
  EXPECT_EQ(words, expected);
  for (const std::string& word : words) {
    ScratchDir dir;
    SCOPED_TRACE(word);
    if (word == "--") {
      // Ends the options: the next word is the name of the file to write.
      const RunResult run = run_program(MORVILKA_BINARY, {"--display=headless", "--", "--version"},
                                        {.working_dir = dir.path()});
      EXPECT_EQ(run.exit_code, 0) << run.out;
      EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"--version"});
      continue;
    }
    // --version stops the program once the options are parsed, and a word
    // the parser rejects stops it before that with 255.
    std::vector<std::string> args = {word, "--version"};
    for (const auto& [option, picture] : figure_options) {
      if (word.starts_with(option)) args.insert(args.begin(), picture);
    }
    const RunResult run = run_program(MORVILKA_BINARY, args, {.working_dir = dir.path()});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_FALSE(run.out.starts_with("morvilka: unknown option")) << run.out;
    EXPECT_TRUE(list_dir(dir.path()).empty());
  }
}

class ManualPage : public testing::Test {
 protected:
  void SetUp() override {
    groff_ = find_on_path("groff");
    if (groff_.empty()) GTEST_SKIP() << "groff is not on PATH: apt-get install groff-base";
  }

  // The page formatted for a UTF-8 terminal, as man shows it.
  RunResult format(const std::vector<std::string>& extra_args) const {
    std::vector<std::string> args = {"-man", "-Tutf8", "-ww"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    args.emplace_back(MORVILKA_MANUAL_PAGE);
    return run_program(groff_, args);
  }

 private:
  std::string groff_;
};

TEST_F(ManualPage, FormatsWithoutWarnings) {
  const RunResult run = format({"-z"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
}

TEST_F(ManualPage, ShowsEverySectionAndEveryOptionOfTheHelp) {
  // Plain text: no escape sequences, no overstriking for bold and italics.
  const RunResult run = format({"-P-cbuo"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> headings;
  for (const std::string& line : lines_of(run.out)) {
    if (!line.empty() && line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ ") == std::string::npos) {
      headings.push_back(line);
    }
  }
  const std::vector<std::string> expected_headings = {"NAME",        "SYNOPSIS", "DESCRIPTION", "OPTIONS",
                                                      "KEYS",        "MOUSE",    "EXIT STATUS", "FILES",
                                                      "TABLES",      "PATTERNS", "STANDARD GRIDS", "FIGURES",
                                                      "ENVIRONMENT",
                                                      "EXAMPLES",    "COPYRIGHT"};
  EXPECT_EQ(headings, expected_headings);
  // The licence, and the rescue file's name as the program makes it (Saving tests check that).
  EXPECT_NE(run.out.find("MIT licence"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("LICENSE"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("morvilka-rescue-XXXXXX.dat"), std::string::npos) << run.out;

  // The NAME line, which whatis and apropos read, says what the help's first line says.
  const std::string help_text = generated_help();
  const std::string first_help_line = help_text.substr(0, help_text.find('\n'));
  ASSERT_TRUE(first_help_line.starts_with("morvilka: ") && first_help_line.ends_with("."));
  const std::string summary = first_help_line.substr(10, first_help_line.size() - 11);
  EXPECT_NE(run.out.find("\n       morvilka - " + summary + "\n"), std::string::npos) << run.out;

  // Each option as a tag of its own, in plain ASCII hyphens as one types it.
  const std::vector<std::string> terms = documented_option_terms(help_text);
  ASSERT_FALSE(terms.empty());
  for (const std::string& term : terms) {
    const std::string tag = "\n       " + term;
    const bool found = run.out.find(tag + "\n") != std::string::npos || run.out.find(tag + " ") != std::string::npos;
    EXPECT_TRUE(found) << "no option tag " << term;
  }
}

// The rule that renders the help, on small pages: what --help shows of a
// term too wide for its section's column, and the pages that stop the build.
TEST(HelpRendering, ShowsWhatFitsAndStopsTheBuildOnWhatDoesNot) {
  const std::string groff = find_on_path("groff");
  ASSERT_FALSE(groff.empty()) << "groff is not on PATH: install the Debian package groff-base";
  const std::string page_start =
      ".TH X 1 2026-01-01 \"x 1\" \"User Commands\"\n.SH NAME\nx \\- a test page\n.SH SYNOPSIS\n\\fBx\\fR \\fIFILE\\fR\n"
      ".SH OPTIONS\n";
  struct Case {
    std::string name;
    std::string options;        // the page's OPTIONS section
    bool builds;
    std::string help_or_error;  // the help, or part of the build's message
  };
  const std::vector<Case> cases = {
      {"a term wider than the column", ".TP\n\\fB\\-\\-a\\-very\\-long\\-option\\-name\\fR=\\fIFILE\\fR\nsaves\n.TP\n\\-\\-b\nreads\n",
       true,
       "x: a test page.\n\nUsage: x FILE\n\nOptions:\n  --a-very-long-option-name=FILE\n                             saves\n"
       "  --b                        reads\n"},
      {"a page-only line", ".PP\nshown\n.if !r help \\{\\\nnot shown\n.\\}\n", true,
       "x: a test page.\n\nUsage: x FILE\n\nOptions:\n  shown\n"},
      {"a line of 80 columns", ".PP\n" + std::string(78, 'x') + "\n", false, "wider than"},
      {"a macro the help does not know", ".IP x\nfoo\n", false, "warning: macro 'IP'"},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    ScratchDir dir;
    const std::string page = (dir.path() / "x.1").string();
    write_whole_file(page, page_start + test_case.options);
    const std::string help = (dir.path() / "help.txt").string();
    const RunResult run = run_program(MORVILKA_CMAKE, {"-DGROFF=" + groff, "-DPAGE=" + page,
                                                       "-DMACROS=" MORVILKA_SOURCE_DIR "/docs/help.tmac",
                                                       "-DHELP_TEXT=" + help,
                                                       "-DHELP_HEADER=" + (dir.path() / "help_text.h").string(), "-P",
                                                       MORVILKA_SOURCE_DIR "/tools/make_help.cmake"});
    if (test_case.builds) {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(read_whole_file(help), test_case.help_or_error);
    } else {
      EXPECT_NE(run.exit_code, 0);
      EXPECT_NE(run.err.find(test_case.help_or_error), std::string::npos) << run.err;
      EXPECT_FALSE(std::filesystem::exists(help));
    }
  }
}

}  // namespace
