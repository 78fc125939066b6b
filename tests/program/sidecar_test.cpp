// The sidecar FILE.json beside a position file, through the built program:
// written by the runs that save a position file, read back by the next run,
// its eye flipped by --mirror, its unknown keys kept, and one that cannot be
// read named with its line and never replaced before its bytes are kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/shared_state.h"
#include "test_support.h"

namespace {

const std::string zeros(position_count, '0');

RunResult run_in(const ScratchDir& dir, const std::vector<std::string>& args) {
  return run_program(MORVILKA_BINARY, args, {.working_dir = dir.path()});
}

// Every run that saves a position file records what the command line says,
// over what the input's sidecar said; the saved sidecar reads back.
TEST(Sidecar, RunsThatSaveAPatternRecordItsNotes) {
  const struct {
    std::string title;
    std::string input_sidecar;            // IN.DAT.json unless empty
    std::vector<std::string> words;
    std::string out_sidecar;              // OUT.DAT.json; empty: none written
  } cases[] = {
      {"editing, every note", "",
       {"--keys=/dev/null", "--eye=right", "--name=24-2 \xC3\xA9", "--description=central field", "--types=types.txt",
        "IN.DAT", "OUT.DAT"},
       "{\n  \"eye\": \"right\",\n  \"name\": \"24-2 \xC3\xA9\",\n  \"description\": \"central field\",\n"
       "  \"types\": {\n    \"0\": \"not tested\",\n    \"1\": \"catch trial with a long name of 40 chars\"\n  }\n}\n"},
      {"editing, nothing to say", "", {"--keys=/dev/null", "IN.DAT", "OUT.DAT"}, ""},
      {"editing carries the input's, the command line over it",
       "{\"x-device\": {\"id\": 7}, \"eye\": \"left\", \"name\": \"old\"}", {"--keys=/dev/null", "--name=new", "IN.DAT", "OUT.DAT"},
       "{\n  \"x-device\": {\n    \"id\": 7\n  },\n  \"eye\": \"left\",\n  \"name\": \"new\"\n}\n"},
      {"mirror flips the eye and keeps the rest", "{\"eye\": \"right\", \"lab\": [1, 2]}", {"--mirror", "IN.DAT", "OUT.DAT"},
       "{\n  \"eye\": \"left\",\n  \"lab\": [\n    1,\n    2\n  ]\n}\n"},
      {"mirror with --eye: the eye of the output", "{\"eye\": \"right\"}", {"--mirror", "--eye=right", "IN.DAT", "OUT.DAT"},
       "{\n  \"eye\": \"right\"\n}\n"},
      {"import records the command line's", "", {"--import=T.csv", "--eye=left", "OUT.DAT"},
       "{\n  \"eye\": \"left\"\n}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ScratchDir dir;
    write_whole_file(dir.file("IN.DAT"), zeros);
    write_whole_file(dir.file("types.txt"), "0=not tested\n1=catch trial with a long name of 40 chars\n");
    std::string table = "record,type\n";
    for (int record = 0; record < position_count; ++record) table += std::to_string(record) + ",0\n";
    write_whole_file(dir.file("T.csv"), table);
    if (!c.input_sidecar.empty()) write_whole_file(dir.file("IN.DAT.json"), c.input_sidecar);
    const RunResult run = run_in(dir, c.words);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const bool written = std::filesystem::exists(dir.path() / "OUT.DAT.json");
    EXPECT_EQ(written, !c.out_sidecar.empty());
    if (!written) continue;
    EXPECT_EQ(read_whole_file(dir.file("OUT.DAT.json")), c.out_sidecar);
    // Read back: an edit in place that changes nothing leaves it as it is.
    const RunResult again = run_in(dir, {"--keys=/dev/null", "OUT.DAT", "OUT.DAT"});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(read_whole_file(dir.file("OUT.DAT.json")), c.out_sidecar);
  }
}

// A sidecar that cannot be read, or says what it may not: each problem named
// with its file and line, the pattern opens all the same, and a save keeps
// its bytes beside it before replacing it.
TEST(Sidecar, AnUnreadableOneIsNamedAndKeptBeforeItIsReplaced) {
  const struct {
    std::string title;
    std::string bytes;
    std::string said;
    std::string saved;   // P.DAT.json after an edit in place with --eye=left
  } cases[] = {
      {"cut short", "{\n  \"eye\": \"right\",\n",
       "morvilka: P.DAT.json:3: not JSON: syntax error while parsing object key - unexpected end of input; "
       "expected string literal\n",
       "{\n  \"eye\": \"left\"\n}\n"},
      {"not an object", "[1]\n", "morvilka: P.DAT.json:1: not a JSON object {...}\n", "{\n  \"eye\": \"left\"\n}\n"},
      {"bad values", "{\n\"eye\": \"up\",\n\"name\": 5,\n\"types\": {\"1\": \"seen\",\n \"9\": \"x\"},\n\"keep\": 1}\n",
       "morvilka: P.DAT.json:2: eye is \"up\": use \"right\" or \"left\"\n"
       "morvilka: P.DAT.json:3: the name is not a text in quotes\n"
       "morvilka: P.DAT.json:5: \"9\" is not a type code from 0 to 6\n",
       "{\n  \"eye\": \"left\",\n  \"types\": {\n    \"1\": \"seen\"\n  },\n  \"keep\": 1\n}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ScratchDir dir;
    write_whole_file(dir.file("P.DAT"), zeros);
    write_whole_file(dir.file("P.DAT.json"), c.bytes);
    const std::string opens =
        "morvilka: P.DAT opens without what those lines say; a save keeps the bytes of P.DAT.json in "
        "P.DAT.json.broken first\n";
    const RunResult render = run_in(dir, {"--render=chart.svg", "P.DAT"});
    EXPECT_EQ(render.exit_code, 0);
    EXPECT_EQ(render.err, c.said + opens);
    // Twice, so that the second keeps its bytes under a name of its own.
    for (const std::string kept : {"P.DAT.json.broken", "P.DAT.json.broken-2"}) {
      write_whole_file(dir.file("P.DAT.json"), c.bytes);
      const RunResult edit = run_in(dir, {"--keys=/dev/null", "--eye=left", "P.DAT", "P.DAT"});
      EXPECT_EQ(edit.exit_code, 0);
      EXPECT_EQ(edit.err, c.said + opens + "morvilka: the old bytes of P.DAT.json, which could not be read, are kept in " +
                              kept + "\n");
      EXPECT_EQ(read_whole_file(dir.file(kept)), c.bytes);
      EXPECT_EQ(read_whole_file(dir.file("P.DAT.json")), c.saved);
    }
  }
}

// A sidecar another program changed while the pattern was edited is not
// replaced: the codes are saved, the run says why the sidecar was not, and
// ends with the status of a failed save.
TEST(Sidecar, OneChangedMeanwhileIsNotReplaced) {
  ScratchDir dir;
  write_whole_file(dir.file("P.DAT"), zeros);
  write_whole_file(dir.file("P.DAT.json"), "{\"eye\": \"right\"}\n");
  const std::string theirs = "{\"eye\": \"right\", \"theirs\": true}\n";
  const int exit_code = run_with_open_keys(
      MORVILKA_BINARY, {"--keys=-", "--name=mine", "P.DAT", "P.DAT"}, dir.path(), "3",
      [&](int /*pid*/, const std::function<void()>& end_keys) {
        write_whole_file(dir.file("P.DAT.json"), theirs);
        end_keys();
      },
      dir.file("said.txt"));
  EXPECT_EQ(exit_code, 2);
  std::string edited = zeros;
  edited[0] = '3';
  EXPECT_EQ(read_whole_file(dir.file("P.DAT")), edited);
  EXPECT_EQ(read_whole_file(dir.file("P.DAT.json")), theirs);
  EXPECT_EQ(read_whole_file(dir.file("said.txt")),
            "morvilka: P.DAT.json was not saved (another program changed it after it was read); the codes were\n");
}

TEST(Sidecar, BadNotesOnTheCommandLineAreRefused) {
  expect_refused_command_lines(
      MORVILKA_BINARY,
      {
          {{"--eye=up", "OUT.DAT"}, "", "morvilka: --eye=up is not an eye: use --eye=right or --eye=left\n"},
          {{"--name=" + std::string(41, 'n'), "OUT.DAT"}, "",
           "morvilka: --name: the name has 41 characters; a name has at most 40\n"},
          {{"--name=", "OUT.DAT"}, "", "morvilka: --name: the name is empty\n"},
          {{"--description=a\tb", "OUT.DAT"}, "",
           "morvilka: --description: the description is not UTF-8 text without control characters\n"},
          {{"--eye=left", "--summary", "IN.DAT"}, "",
           "morvilka: --eye, --name and --description describe a pattern that a run saves, draws or exports: leave "
           "them out of --diff and --summary\n"},
      });
}

}  // namespace
