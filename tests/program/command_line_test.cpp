// The command line through the built program: word counts, options, the
// allocation messages and the exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// Expected on standard output, with help_line on standard error. Both streams are compared whole,
// so the line breaks count. The Options test spells out the "Command:" line again because there it
// is expected on standard error and without the "Error in number" line.
const std::string usage_lines = "Error in number of arguments!\nCommand: morvilka [FINP] [FOUT]\n";
// Follows the usage line, on standard error.
const std::string help_line = "morvilka: for the options, the keys and the file format, see morvilka --help\n";
// As long as a position file: one digit for each of the records 0 to 189, here all zero.
const std::string all_zero(190, '0');

// An option does not count as a file name: "--display=headless" alone is a run without names, and
// with A to D after it a run with four. Both are as wrong as no words at all or three names.
TEST(CommandLine, WrongWordCountPrintsUsageAndTouchesNothing) {
  const std::vector<std::vector<std::string>> word_lists = {
      {}, {"A.DAT", "B.DAT", "C.DAT"}, {"--display=headless"}, {"--display=headless", "A", "B", "C", "D"}};
  for (const auto& words : word_lists) {
    // A fresh folder for each list, so that the listing at the end of the round shows what this
    // one run made and nothing from the round before.
    ScratchDir dir;
    const RunResult run = run_program(MORVILKA_BINARY, words, {.working_dir = dir.path()});
    // The lists have 0, 3, 1 and 5 words, so the count alone tells which one failed; a new list
    // needs a length of its own to keep that true.
    SCOPED_TRACE(words.size());
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(run.out, usage_lines);
    EXPECT_EQ(run.err, help_line);
    EXPECT_TRUE(list_dir(dir.path()).empty());
  }
}

// A single name is the output. No complaint about an input is expected, and although the run is
// given no keys it still ends with 0 and writes the 190 zeros it started from.
TEST(CommandLine, OneNameStartsFromNewAndSavesZeros) {
  ScratchDir dir;
  const RunResult run = run_program(MORVILKA_BINARY, {"--display=headless", "OUT.DAT"}, {.working_dir = dir.path()});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "");
  // The exact listing, rather than a look for OUT.DAT alone, also catches a temporary file left
  // beside the saved one.
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"OUT.DAT"});
  EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), all_zero);
}

// Each with an output that does not exist yet: an existing one is kept (saving_test.cpp).
TEST(CommandLine, MissingOrUnreadableInputStartsFromZeros) {
  // Two ways for an input to fail: the first name does not exist, the second does but is a
  // directory, which has no codes to read. Both must end in the same message and the same start
  // from zeros.
  for (const std::string input : {"missing.dat", "folder"}) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "folder");
    const RunResult run =
        run_program(MORVILKA_BINARY, {"--keys=-", input, "OUT.DAT"}, {.stdin_bytes = "+3", .working_dir = dir.path()});
    SCOPED_TRACE(input);
    EXPECT_EQ(run.exit_code, 0);
    // The complaint goes to standard output and does not stop the run: the exit code stays 0 and
    // the keys are still obeyed.
    EXPECT_EQ(run.out, "Error in QEV-position file " + input + "!\n");
    // The "+" leaves record 0 as it is and steps to record 1, where "3" is set: 0, 3 and 188 more
    // zeros make the 190 digits.
    EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), "03" + std::string(188, '0'));
  }
}

// With one name for both input and output, the old codes must be read before the file is replaced;
// in the other order the 189 records not typed over would be lost.
TEST(CommandLine, SameNameTwiceIsReadThenReplaced) {
  ScratchDir dir;
  // Neither digit is 0, so a run that started from zeros instead of reading the file would show,
  // and the change from 1 to 2 after the hundredth digit would show codes that moved.
  const std::string original = std::string(100, '1') + std::string(90, '2');
  write_whole_file(dir.file("POS.DAT"), original);
  const RunResult run =
      run_program(MORVILKA_BINARY, {"--keys=-", "POS.DAT", "POS.DAT"}, {.stdin_bytes = "5-6", .working_dir = dir.path()});
  EXPECT_EQ(run.exit_code, 0);
  std::string expected = original;
  // "5" sets record 0, and after "-" the "6" lands on record 0 again and replaces it. The other
  // 189 digits must come back as they were read.
  expected[0] = '6';
  EXPECT_EQ(read_whole_file(dir.file("POS.DAT")), expected);
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"POS.DAT"});
}

TEST(CommandLine, NamesOfAnyLengthAndShape) {
  ScratchDir dir;
  // Each shape has its own risk: the dash could be taken for an option, the percent signs for a
  // printf format, and the blanks or the non-ASCII letters could be split or changed on the way.
  // The long name stays below the 255 bytes that common file systems allow for one name.
  const std::vector<std::string> names = {
      "ABCDEFGHIJKLMNOPQRS",          // 19 characters: the most the old name fields held
      std::string(200, 'n'),          // far longer
      "name with blanks.dat", "ünïcødé.dat", "-leading-dash.dat", "50%d%s.dat"};
  for (const std::string& name : names) {
    // "--" ends the options, without which "-leading-dash.dat" would be refused as an unknown
    // option. The one name is the output, and the key "4" sets record 0 of a position that starts
    // from zeros.
    const RunResult run = run_program(MORVILKA_BINARY, {"--keys=-", "--", name}, {.stdin_bytes = "4", .working_dir = dir.path()});
    SCOPED_TRACE(name);
    EXPECT_EQ(run.exit_code, 0);
    // Reading the file back under the very name given proves that the name was neither shortened
    // nor altered. The folder is shared by all the names, so its listing is not checked.
    EXPECT_EQ(read_whole_file(dir.file(name)), "4" + std::string(189, '0'));
  }
}

// A name or a value from outside reaches the terminal with its control
// characters as \xNN, so that a file named with an escape sequence (from
// `morvilka *` in a shared folder) cannot drive it; names in other languages
// show as they are.
TEST(CommandLine, ControlCharactersOfNamesAndValuesAreShownAsHex) {
  const std::string missing = ": No such file or directory\n";
  const struct {
    std::vector<std::string> words;
    std::string out;
    std::optional<std::string> err;   // none: it names the rescue file, whose name is random
    int exit_code = 0;
    std::string table;                // when given, in the file t\x1b.csv
  } cases[] = {
      {{"--keys=-", "missing\x1b[31mRED", "OUT.DAT"}, "Error in QEV-position file missing\\x1B[31mRED!\n",
       "morvilka: cannot open missing\\x1B[31mRED" + missing},
      {{"--keys=-", "bell\a.dat", "OUT.DAT"}, "Error in QEV-position file bell\\x07.dat!\n",
       "morvilka: cannot open bell\\x07.dat" + missing},
      {{"--keys=-", "csi\xc2\x9b" "2J.dat", "OUT.DAT"}, "Error in QEV-position file csi\\xC2\\x9B2J.dat!\n",
       "morvilka: cannot open csi\\xC2\\x9B2J.dat" + missing},
      // The ends of the C1 range, U+0080 and U+009F, and the first character after it.
      {{"--keys=-", "c1\xc2\x80.dat", "OUT.DAT"}, "Error in QEV-position file c1\\xC2\\x80.dat!\n",
       "morvilka: cannot open c1\\xC2\\x80.dat" + missing},
      {{"--keys=-", "c1\xc2\x9f.dat", "OUT.DAT"}, "Error in QEV-position file c1\\xC2\\x9F.dat!\n",
       "morvilka: cannot open c1\\xC2\\x9F.dat" + missing},
      {{"--keys=-", "nbsp\xc2\xa0.dat", "OUT.DAT"}, "Error in QEV-position file nbsp\xc2\xa0.dat!\n",
       "morvilka: cannot open nbsp\xc2\xa0.dat" + missing},
      {{"--keys=-", "del\x7f.dat", "OUT.DAT"}, "Error in QEV-position file del\\x7F.dat!\n",
       "morvilka: cannot open del\\x7F.dat" + missing},
      {{"--keys=-", "tab\tand\rreturn.dat", "OUT.DAT"}, "Error in QEV-position file tab\\x09and\\x0Dreturn.dat!\n",
       "morvilka: cannot open tab\\x09and\\x0Dreturn.dat" + missing},
      {{"--keys=-", "nodir/out\x1b]0;owned\x07.dat"}, "Error in output file nodir/out\\x1B]0;owned\\x07.dat!\n",
       std::nullopt, 2},
      {{"--scale=\x1b]0;pwned\x07", "z.dat"}, "",
       "morvilka: --scale=\\x1B]0;pwned\\x07 is not a zoom factor: use a whole number from 1 to 64 that fits the "
       "screen, or fit for any size with the chart's shape, or leave --scale out for the largest that fits\n",
       255},
      {{"--bad\x1b[2J"}, "",
       "morvilka: unknown option --bad\\x1B[2J (morvilka --help lists the options; a file named --bad\\x1B[2J goes "
       "after --, as in morvilka -- --bad\\x1B[2J)\nCommand: morvilka [FINP] [FOUT]\n" + help_line,
       255},
      // A table's bytes are shown as \xNN by the table's reader already, and not again.
      {{"--import=t\x1b.csv", "OUT.DAT"}, "",
       "t\\x1B.csv:2: type \"\\x1B[2J\" is not a whole number\nt\\x1B.csv:2: no row for records 1-189\n", 1,
       "record,type\n0,\x1b[2J\n"},
      // é, Cyrillic and a character just past the C1 controls (U+00A0) are no controls.
      {{"--keys=-", "caf\xc3\xa9-\xd0\xa4\xd0\xb0\xd0\xb9\xd0\xbb\xc2\xa0.dat", "OUT.DAT"},
       "Error in QEV-position file caf\xc3\xa9-\xd0\xa4\xd0\xb0\xd0\xb9\xd0\xbb\xc2\xa0.dat!\n",
       "morvilka: cannot open caf\xc3\xa9-\xd0\xa4\xd0\xb0\xd0\xb9\xd0\xbb\xc2\xa0.dat" + missing},
  };
  int case_number = 0;
  for (const auto& c : cases) {
    ScratchDir dir;
    if (!c.table.empty()) write_whole_file(dir.file("t\x1b.csv"), c.table);
    const RunResult run = run_program(MORVILKA_BINARY, c.words,
                                      {.env = {{"TMPDIR", dir.path().string()}}, .working_dir = dir.path()});
    // The number, not the words: a trace that held them would drive the terminal that shows it.
    SCOPED_TRACE(++case_number);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.out, c.out);
    if (c.err) {
      EXPECT_EQ(run.err, *c.err);
    } else {
      EXPECT_TRUE(run.err.starts_with("The codes were saved to ")) << run.err;
    }
  }
}

// A picture or a table that would land on a position file or table of the
// same run, by its own name, another name, a hard link or a symbolic link:
// refused before anything is read or written.
TEST(CommandLine, APictureOrTableOverTheRunsOwnFileIsRefused) {
  const std::string picture = "the picture would replace the position file; name another file\n";
  const struct {
    std::vector<std::string> words;
    std::string err;
    int exit_code = 1;
  } cases[] = {
      {{"--export=f.dat", "f.dat"},
       "--export=f.dat and f.dat are one file: the table would replace the position file; name another file\n"},
      {{"--render=hard.dat", "f.dat"}, "--render=hard.dat and f.dat are one file: " + picture},
      {{"--render=sub/../f.dat", "f.dat"}, "--render=sub/../f.dat and f.dat are one file: " + picture},
      {{"--import=soft.png", "f.dat"},
       "--import=soft.png and f.dat are one file: the codes would replace the table; name another file\n"},
      {{"--keys=-", "--screenshot=soft.png", "f.dat", "other.dat"}, "--screenshot=soft.png and f.dat are one file: " + picture},
      {{"--keys=-", "--screenshot=hard.dat", "other.dat", "f.dat"}, "--screenshot=hard.dat and f.dat are one file: " + picture},
      // Neither exists yet: the same name once resolved.
      {{"--keys=-", "--screenshot=./sub/new.png", "sub/../sub/new.png"},
       "--screenshot=./sub/new.png and sub/../sub/new.png are one file: " + picture},
      {{"--summary=hard.dat", "f.dat"},
       "--summary=hard.dat and f.dat are one file: the summary would replace the position file; name another file\n"},
      {{"--import=other.csv", "--report=hard.dat", "f.dat"},
       "--report=hard.dat and f.dat are one file: the report would replace the position file; name another file\n"},
      {{"--import=./new.csv", "--report=sub/../new.csv", "other.dat"},
       "--report=sub/../new.csv and ./new.csv are one file: the report would replace the table; name another file\n"},
      {{"--types=names.svg", "--render=./names.svg", "f.dat"},
       "--render=./names.svg and names.svg are one file: the picture would replace the type names; name another "
       "file\n"},
      {{"--keys=soft.png", "--screenshot=f.dat", "other.dat"},
       "--screenshot=f.dat and soft.png are one file: the picture would replace the keys; name another file\n"},
      // The codes the editing saves would replace its keys.
      {{"--keys=hard.dat", "other.dat", "f.dat"},
       "--keys=hard.dat and f.dat are one file: the codes would replace the keys; name another file\n"},
      // --diff answers 1 for files that differ, so a refusal is its 2.
      {{"--diff", "--render=soft.png", "other.dat", "f.dat"}, "--render=soft.png and f.dat are one file: " + picture, 2},
  };
  const std::string codes(190, '1');
  for (const auto& c : cases) {
    ScratchDir dir;
    write_whole_file(dir.file("f.dat"), codes);
    std::filesystem::create_hard_link(dir.path() / "f.dat", dir.path() / "hard.dat");
    std::filesystem::create_symlink("f.dat", dir.path() / "soft.png");
    std::filesystem::create_directory(dir.path() / "sub");
    write_whole_file(dir.file("names.svg"), "0=untested\n");
    const RunResult run = run_program(MORVILKA_BINARY, c.words, {.stdin_bytes = "35", .working_dir = dir.path()});
    SCOPED_TRACE(c.words[c.words.size() - 2]);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "morvilka: " + c.err);
    EXPECT_EQ(read_whole_file(dir.file("f.dat")), codes);
    EXPECT_EQ(read_whole_file(dir.file("names.svg")), "0=untested\n");
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"f.dat", "hard.dat", "names.svg", "soft.png", "sub"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "sub"));
  }
}

// Every answer to an option, by stream: the help and the version on standard
// output; every complaint on standard error, saying what to do, and nothing
// else runs.
TEST(CommandLine, Options) {
  // Follows the option as it was typed, so the expected text is "morvilka: --scale=65" and then
  // this. 65 is the first number past the range, and the value of twenty nines does not fit in 64
  // bits, yet gets the same answer as any other bad value.
  const std::string scale_values = " is not a zoom factor: use a whole number from 1 to 64 that fits the screen, "
                                   "or fit for any size with the chart's shape, or leave --scale out for the largest "
                                   "that fits\n";
  // Unlike a wrong word count, which puts its usage on standard output, an unknown option or an
  // empty file name brings the usage on standard error, after the complaint.
  const std::string usage = "Command: morvilka [FINP] [FOUT]\n" + help_line;
  // An empty out_starts_with means that nothing at all may be printed there. Among the cases, "-h"
  // with three names shows that help comes before the word count, "--scale=0" with "--bogus" that
  // only the first bad option is reported, and the two orders of --keys and --display=window that
  // their conflict reads the same either way.
  const struct {
    std::vector<std::string> words;
    int exit_code;
    std::string out_starts_with;
    std::string err;
  } cases[] = {
      {{"--help"}, 0, "morvilka: full-screen editor", ""},
      {{"-h", "A", "B", "C"}, 0, "morvilka: full-screen editor", ""},
      {{"--version"}, 0, "morvilka " MORVILKA_VERSION "\n", ""},
      {{"--bogus", "OUT"}, 255, "",
       "morvilka: unknown option --bogus (morvilka --help lists the options; a file named --bogus goes after --, "
       "as in morvilka -- --bogus)\n" + usage},
      {{"-x", "OUT"}, 255, "",
       "morvilka: unknown option -x (morvilka --help lists the options; a file named -x goes after --, "
       "as in morvilka -- -x)\n" + usage},
      {{"IN", "-", "OUT"}, 255, "",
       "morvilka: unknown option - (morvilka --help lists the options; a file named - goes after --, "
       "as in morvilka -- -)\n" + usage},
      {{"--display=tv", "OUT"}, 255, "",
       "morvilka: --display=tv is not a display: use --display=window or --display=headless\n"},
      {{"--scale=0", "OUT"}, 255, "", "morvilka: --scale=0" + scale_values},
      {{"--scale=0", "--bogus", "OUT"}, 255, "", "morvilka: --scale=0" + scale_values},
      {{"--scale=abc", "OUT"}, 255, "", "morvilka: --scale=abc" + scale_values},
      {{"--scale=65", "OUT"}, 255, "", "morvilka: --scale=65" + scale_values},
      {{"--scale=99", "OUT"}, 255, "", "morvilka: --scale=99" + scale_values},
      {{"--scale=-1", "OUT"}, 255, "", "morvilka: --scale=-1" + scale_values},
      {{"--scale=2x", "OUT"}, 255, "", "morvilka: --scale=2x" + scale_values},
      {{"--scale=99999999999999999999", "OUT"}, 255, "", "morvilka: --scale=99999999999999999999" + scale_values},
      {{"--scale", "OUT"}, 255, "", "morvilka: --scale is written --scale=VALUE\n"},
      {{"--help=yes"}, 255, "", "morvilka: --help takes no value\n"},
      {{"--keys=", "OUT"}, 255, "", "morvilka: --keys= needs a file name, as in --keys=FILE (- for standard input)\n"},
      {{"--screenshot=", "OUT"}, 255, "", "morvilka: --screenshot= needs a file name, as in --screenshot=FILE\n"},
      {{"--render="}, 255, "", "morvilka: --render= needs a file name, as in --render=FILE\n"},
      {{"--display=window", "--keys=-", "OUT"}, 255, "",
       "morvilka: --keys works without a window only: leave out --display=window, or use --display=headless\n"},
      {{"--keys=-", "--display=window", "OUT"}, 255, "",
       "morvilka: --keys works without a window only: leave out --display=window, or use --display=headless\n"},
      {{"--keys=-", ""}, 255, "",
       "morvilka: a file name is empty: name the position file to edit, as in morvilka FILE.DAT\n" + usage},
      {{"--", "", ""}, 255, "",
       "morvilka: a file name is empty: name the position file to edit, as in morvilka FILE.DAT\n" + usage},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    const RunResult run = run_program(MORVILKA_BINARY, c.words, {.working_dir = dir.path()});
    // First and last word, which are the same word in a case of one; no case may be empty, as
    // front() and back() need an element.
    SCOPED_TRACE(c.words.front() + " " + c.words.back());
    EXPECT_EQ(run.exit_code, c.exit_code);
    // Every string starts with the empty string, so without this branch the cases that expect
    // silence would pass whatever was printed.
    if (c.out_starts_with.empty()) {
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_TRUE(run.out.starts_with(c.out_starts_with)) << run.out;
    }
    EXPECT_EQ(run.err, c.err);
    // Most cases name an output, OUT; an empty folder shows that the run stopped at the option and
    // never came to save.
    EXPECT_TRUE(list_dir(dir.path()).empty());
  }
}

// The options that ask the editing for something (a picture when it ends,
// its keys, its window and the window's timing) are refused by every run that
// edits nothing, before anything is read or written, rather than dropped. The
// settings that every run takes stay: the palette colours the pictures of
// --render and --diff, and the zoom, the headless display and the desktop's
// flag lose nothing asked for where no window opens.
TEST(CommandLine, EditingOptionsAreRefusedByRunsThatDoNotEdit) {
  // Builds the whole line, e.g. from "--stats", its phrase and "--render": "morvilka: --stats
  // times the window of the editing, and --render does not edit: leave out --stats".
  const auto refusal = [](const std::string& option, const std::string& does, const std::string& run) {
    return "morvilka: " + option + " " + does + ", and " + run + " does not edit: leave out " + option + "\n";
  };
  const std::string screenshot = "saves the screen when the editing ends";
  const std::string keys = "gives the editing its keys";
  const std::string stats = "times the window of the editing";
  const std::string window = "shows the editing in a window";
  // Where a run has two options that keep it from editing, the refusal names one of them: --diff
  // rather than --render, and --export rather than --mirror. The defaults describe a refusal (255
  // and no file made); the cases with an empty err set both fields themselves. The --diff among
  // those ends with 1 because its two files differ.
  const struct {
    std::vector<std::string> words;
    std::string err;          // empty: the run goes ahead
    int exit_code = 255;
    std::string written;      // the file the run makes, if it goes ahead
  } cases[] = {
      {{"--render=x.png", "--screenshot=y.png", "IN.DAT"}, refusal("--screenshot", screenshot, "--render")},
      {{"--mirror", "--screenshot=y.png", "IN.DAT", "o.dat"}, refusal("--screenshot", screenshot, "--mirror")},
      {{"--screenshot=y.png", "--diff", "IN.DAT", "IN.DAT"}, refusal("--screenshot", screenshot, "--diff")},
      {{"--summary=s.csv", "--screenshot=y.svg", "IN.DAT"}, refusal("--screenshot", screenshot, "--summary")},
      {{"--export=t.csv", "--keys=-", "IN.DAT"}, refusal("--keys", keys, "--export")},
      {{"--import=T.csv", "--keys=-", "o.dat"}, refusal("--keys", keys, "--import")},
      {{"--diff", "--render=d.png", "--keys=-", "IN.DAT", "IN.DAT"}, refusal("--keys", keys, "--diff")},
      {{"--render=x.png", "--stats", "IN.DAT"}, refusal("--stats", stats, "--render")},
      {{"--summary", "--stats", "IN.DAT"}, refusal("--stats", stats, "--summary")},
      {{"--import=T.csv", "--display=window", "o.dat"}, refusal("--display=window", window, "--import")},
      {{"--display=window", "--mirror", "--export=t.csv", "IN.DAT"}, refusal("--display=window", window, "--export")},
      {{"--palette=colorblind", "--render=x.png", "IN.DAT"}, "", 0, "x.png"},
      {{"--diff", "--palette=colorblind", "--render=d.png", "IN.DAT", "OTHER.DAT"}, "", 1, "d.png"},
      {{"--scale=2", "--display=headless", "--render=x.svg", "IN.DAT"}, "", 0, "x.svg"},
      {{"--from-desktop", "--export=t.csv", "IN.DAT"}, "", 0, "t.csv"},
  };
  std::string table = "record,type\n";
  // All 190 records get a row, since a table with gaps is refused for that (as "no row for records
  // 1-189"); a complete one leaves the editing option as the only thing to complain about.
  for (int record = 0; record < 190; ++record) table += std::to_string(record) + ",2\n";
  for (const auto& c : cases) {
    ScratchDir dir;
    write_whole_file(dir.file("IN.DAT"), all_zero);
    // Differs from IN.DAT in record 0 alone, which is enough for --diff to answer 1 and have
    // something to draw.
    std::string other = all_zero;
    other[0] = '1';
    write_whole_file(dir.file("OTHER.DAT"), other);
    write_whole_file(dir.file("T.csv"), table);
    const RunResult run = run_program(MORVILKA_BINARY, c.words, {.stdin_bytes = "35", .working_dir = dir.path()});
    // The first two words name the case, so each case must have at least two.
    SCOPED_TRACE(c.words[0] + " " + c.words[1]);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, c.err);
    // Checked for the refusals only; what a run that goes ahead prints is left open here.
    if (c.written.empty()) {
      EXPECT_EQ(run.out, "");
    }
    std::vector<std::string> files = {"IN.DAT", "OTHER.DAT", "T.csv"};
    if (!c.written.empty()) files.push_back(c.written);
    // The listing is compared name by name in order, so the added file has to be sorted in. The
    // comparison is by bytes, where capitals come before small letters: d.png goes after T.csv.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(list_dir(dir.path()), files);
    EXPECT_EQ(read_whole_file(dir.file("IN.DAT")), all_zero);
  }
}

// A word that begins with "-" is a file name after "--" only.
TEST(CommandLine, DashNamesAfterTheEndOfOptions) {
  // The same word "-x" that the Options test sees refused as an unknown option is here the
  // output's name, only because "--" stands before it.
  ScratchDir dir;
  const RunResult run =
      run_program(MORVILKA_BINARY, {"--keys=-", "--", "-x"}, {.stdin_bytes = "2", .working_dir = dir.path()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"-x"});
  EXPECT_EQ(read_whole_file(dir.file("-x")), "2" + std::string(189, '0'));
}

// Runs the program built with the fault seam, which reads from MORVILKA_FAULT the step that is to
// fail. The message must name exactly that allocation, and the run must end before it saves
// anything.
TEST(CommandLine, AllocationFailuresAreReportedByName) {
  // The record number is padded with blanks to three places: 7 is shown as "[  7]" and 189 as
  // "[189]". Records 0 and 189 are the first and the last, so a loop that missed either end would
  // show.
  const struct {
    std::string fault;
    std::string message;
  } cases[] = {
      {"pos", "FATAL ERROR: Error in memory allocation for pos!\n"},
      {"rec", "FATAL ERROR: Error in memory allocation for rec!\n"},
      {"record:0", "FATAL ERROR: Error in memory allocation for pos[  0]!\n"},
      {"record:7", "FATAL ERROR: Error in memory allocation for pos[  7]!\n"},
      {"record:189", "FATAL ERROR: Error in memory allocation for pos[189]!\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    // A complete, readable input, so that no complaint about the file can mix with the allocation
    // message on standard output.
    write_whole_file(dir.file("IN.DAT"), std::string(190, '3'));
    const RunResult run = run_program(MORVILKA_FAULTS_BINARY, {"--display=headless", "IN.DAT", "OUT.DAT"},
                                      {.env = {{"MORVILKA_FAULT", c.fault}}, .working_dir = dir.path()});
    SCOPED_TRACE(c.fault);
    EXPECT_EQ(run.exit_code, 255);
    // The fatal message is expected on standard output, and nothing else with it.
    EXPECT_EQ(run.out, c.message);
    // OUT.DAT must not appear, not even empty: a failed start may not leave something that looks
    // like a saved position.
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"IN.DAT"});
  }
}

// Memory short at the start is 255 for every run, as the manual says, and
// nothing is written.
TEST(CommandLine, AllocationFailureEndsEveryRunWith255) {
  const std::vector<std::vector<std::string>> runs = {
      {"--render=P.png", "IN.DAT"},  {"--export=T.csv", "IN.DAT"}, {"--mirror", "IN.DAT", "OUT.DAT"},
      {"--summary=S.csv", "IN.DAT"}, {"--diff", "IN.DAT", "IN.DAT"},
  };
  for (const std::vector<std::string>& words : runs) {
    ScratchDir dir;
    write_whole_file(dir.file("IN.DAT"), std::string(190, '3'));
    const RunResult run =
        run_program(MORVILKA_FAULTS_BINARY, words, {.env = {{"MORVILKA_FAULT", "rec"}}, .working_dir = dir.path()});
    SCOPED_TRACE(words[0]);
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(run.out, "FATAL ERROR: Error in memory allocation for rec!\n");
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"IN.DAT"});
  }
}

}  // namespace
