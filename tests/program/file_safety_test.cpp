// Nothing lost, nobody let in, through the built program on the real file
// system, as real users made by the test (the suite runs as root; a case that
// needs a user fails without root, it never skips). Three tables: the input
// (what an input that was not read completely may cost an existing output),
// the save (what a saved file keeps: owner, group, mode, ACLs, extended
// attributes, hard links; which links are followed), and the process (its
// standard streams, running out of memory). Start reading at kInputCases.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kOldCodes = std::string(100, '1') + std::string(90, '2');
// Keys "35": records 0 and 1 of a file read from kOldCodes, or of a new one.
const std::string kEditedOld = "35" + kOldCodes.substr(2);
const std::string kEditedNew = "35" + std::string(188, '0');

std::string reason(int error_number) { return std::generic_category().message(error_number); }

void run_shell(const std::string& command) {
  const RunResult run = run_program("/bin/sh", {"-c", command});
  if (run.exit_code != 0) throw std::runtime_error(command + " failed: " + run.err);
}

struct Stat {
  unsigned uid = 0;
  unsigned gid = 0;
  unsigned mode = 0;
  unsigned long inode = 0;
};
Stat stat_of(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + path);
  return {status.st_uid, status.st_gid, status.st_mode & 07777U, status.st_ino};
}

// ---- The input ----

// A run whose input was not read to its end, or whose output's codes were not
// read, or whose in-place file holds more than its codes.
struct InputCase {
  const char* name;
  // Makes the files in `dir`; returns the names to give the program (the last is OUT.DAT).
  std::function<std::vector<std::string>(const fs::path& dir)> prepare;
  bool read_error;           // the input's reads fail with EIO (strace)
  int exit_code;
  std::string input_reason;  // on standard error after the input message; "" for none
  std::string kept;          // what OUT.DAT must still hold; "" when the codes were saved
  std::string saved;         // what OUT.DAT must hold when they were
  std::string keys = "35";
  std::string notice = "";   // said on standard error at start, before any key is read
};

// What follows the codes in a file that another tool annotated.
const std::string kNotes = "\r\nsurvey 7, left eye\r\n\x1a" + std::string(2000, 'x');

std::vector<std::string> in_place(const fs::path& dir, const std::string& bytes) {
  write_whole_file((dir / "OUT.DAT").string(), bytes);
  return {"OUT.DAT", "OUT.DAT"};
}

std::vector<std::string> with_old_output(const fs::path& dir, const std::string& input) {
  write_whole_file((dir / "OUT.DAT").string(), kOldCodes);
  return {input, "OUT.DAT"};
}

const std::vector<InputCase> kInputCases = {
    {"MistypedInputKeepsTheOutput", [](const fs::path& d) { return with_old_output(d, "OUTT.DAT"); }, false, 2,
     reason(ENOENT), kOldCodes, ""},
    {"FolderAsInputKeepsTheOutput",
     [](const fs::path& d) {
       fs::create_directory(d / "folder");
       return with_old_output(d, "folder");
     },
     false, 2, reason(EISDIR), kOldCodes, ""},
    {"ReadErrorInPlaceKeepsTheFile",
     [](const fs::path& d) {
       write_whole_file((d / "OUT.DAT").string(), kOldCodes);
       return std::vector<std::string>{"OUT.DAT", "OUT.DAT"};
     },
     true, 2, reason(EIO), kOldCodes, ""},
    {"ReadErrorKeepsAnotherOutput",
     [](const fs::path& d) {
       write_whole_file((d / "IN.DAT").string(), kOldCodes);
       return with_old_output(d, "IN.DAT");
     },
     true, 2, reason(EIO), kOldCodes, ""},
    {"MissingInputWithNewOutputSaves", [](const fs::path&) { return std::vector<std::string>{"OUTT.DAT", "OUT.DAT"}; },
     false, 0, reason(ENOENT), "", kEditedNew},
    {"MissingInputKeepsAnOutputOfOneByte",
     [](const fs::path& d) {
       write_whole_file((d / "OUT.DAT").string(), "7");
       return std::vector<std::string>{"OUTT.DAT", "OUT.DAT"};
     },
     false, 2, reason(ENOENT), "7", ""},
    {"MissingInputWithEmptyOutputSaves",
     [](const fs::path& d) {
       write_whole_file((d / "OUT.DAT").string(), "");
       return std::vector<std::string>{"OUTT.DAT", "OUT.DAT"};
     },
     false, 0, reason(ENOENT), "", kEditedNew},
    {"CompleteInputReplacesTheOutput",
     [](const fs::path& d) {
       write_whole_file((d / "IN.DAT").string(), kOldCodes);
       return with_old_output(d, "IN.DAT");
     },
     false, 0, "", "", kEditedOld},
    {"OneNameOnAnEmptyFileSaves",
     [](const fs::path& d) {
       write_whole_file((d / "OUT.DAT").string(), "");
       return std::vector<std::string>{"OUT.DAT"};
     },
     false, 0, "", "", kEditedNew},
    // In place: what follows the codes stays, changed or not; nothing to say.
    {"UnchangedInPlaceLeavesTheFile", [](const fs::path& d) { return in_place(d, kOldCodes + kNotes); }, false, 0,
     "", "", kOldCodes + kNotes, ""},
    {"UnchangedCodesSetAgainLeaveTheFile", [](const fs::path& d) { return in_place(d, kOldCodes + kNotes); }, false,
     0, "", "", kOldCodes + kNotes, "11"},
    {"ChangedInPlaceKeepsWhatFollowsTheCodes", [](const fs::path& d) { return in_place(d, kOldCodes + kNotes); },
     false, 0, "", "", kEditedOld + kNotes, "35"},
    {"ALineBreakAfterTheCodesStays", [](const fs::path& d) { return in_place(d, kOldCodes + "\r\n"); }, false, 0, "",
     "", kEditedOld + "\r\n"},
};

void PrintTo(const InputCase& c, std::ostream* out) { *out << c.name; }

class InputCases : public ::testing::TestWithParam<InputCase> {
 protected:
  ScratchDir dir_;
  ScratchDir tmp_;
};

TEST_P(InputCases, IsReadCompletelyOrCostsNothing) {
  const InputCase& c = GetParam();
  const std::vector<std::string> names = c.prepare(dir_.path());
  std::vector<std::string> args = {"--keys=-"};
  args.insert(args.end(), names.begin(), names.end());
  std::string binary = MORVILKA_BINARY;
  std::vector<std::pair<std::string, std::string>> env = {{"TMPDIR", tmp_.path().string()},
                                                          {"XDG_STATE_HOME", tmp_.path().string()}};
  if (c.read_error) {
    if (const std::string why = missing(MachineNeed::traced_system_calls); !why.empty()) GTEST_SKIP() << why;
    // Only the reads of the input file fail.
    args.insert(args.begin(), {"-o", "/dev/null", "-P", (dir_.path() / names[0]).string(), "-e", "trace=read", "-e",
                               "inject=read:error=EIO", "--", MORVILKA_BINARY});
    binary = "/usr/bin/strace";
    // LeakSanitizer cannot run under ptrace; the other sanitizers still do.
    env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
  }
  const RunResult run =
      run_program(binary, args, {.stdin_bytes = c.keys, .env = env, .working_dir = dir_.path()});
  EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
  EXPECT_TRUE(run.err.starts_with(c.notice)) << run.err;
  if (c.notice.empty()) {
    EXPECT_EQ(run.err.find(" holds more than its codes"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(" will not be replaced"), std::string::npos) << run.err;
  }
  if (!c.input_reason.empty()) {
    EXPECT_TRUE(run.out.starts_with("Error in QEV-position file " + names[0] + "!\n")) << run.out;
    EXPECT_NE(run.err.find("morvilka: cannot "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(names[0] + ": " + c.input_reason + "\n"), std::string::npos) << run.err;
  }
  const std::string out = read_whole_file(dir_.file("OUT.DAT"));
  if (c.kept.empty()) {
    EXPECT_EQ(out, c.saved);
    EXPECT_EQ(list_dir(tmp_.path()), std::vector<std::string>{});
    return;
  }
  EXPECT_EQ(out, c.kept);
  EXPECT_NE(run.out.find("Error in output file OUT.DAT!\n"), std::string::npos) << run.out;
  const std::string why = names.size() == 1 ? "it existed and its codes were not read; to edit it, run morvilka "
                                              "OUT.DAT OUT.DAT)."
                                            : names[0] + " could not be read";
  EXPECT_NE(run.err.find("OUT.DAT was not replaced, because " + why), std::string::npos) << run.err;
  const std::string rescue = rescue_path_from(run.err);
  ASSERT_EQ(fs::path(rescue).parent_path(), tmp_.path() / "morvilka") << run.err;
  // The codes read before the error are kept, then the edits.
  EXPECT_TRUE(read_whole_file(rescue).starts_with(c.keys)) << read_whole_file(rescue);
}

INSTANTIATE_TEST_SUITE_P(Cases, InputCases, ::testing::ValuesIn(kInputCases),
                         [](const ::testing::TestParamInfo<InputCase>& param_info) { return std::string(param_info.param.name); });

// A file that is more than codes, through every run that saves over it: the
// editor in place, --mirror in place and --import. A position file keeps what
// follows its codes; a file that is none (a table, a picture, a short file)
// is copied whole beside itself before it is replaced, and the copy is named.
TEST(OutputFile, NothingTheProgramDidNotWriteIsLost) {
  struct Kind {
    const char* name;
    std::function<std::string(const fs::path& dir)> make;  // the old content of F.DAT
    bool is_pattern;
    bool mirrors;  // the mirror refuses a file of fewer than 190 codes (a Ctrl-Z ends a PNG's early)
  };
  const std::string note = "\nNotes: right eye, study 4\n";
  const std::vector<Kind> kinds = {
      {"a table", [](const fs::path&) { return "record,type\n" + cycled("0,1\n1,2\n", 400); }, false, true},
      {"a picture",
       [](const fs::path& d) {
         write_whole_file((d / "P.DAT").string(), kOldCodes);
         run_program(MORVILKA_BINARY, {"--render=P.png", "P.DAT"}, {.working_dir = d});
         return read_whole_file((d / "P.png").string());
       },
       false, false},
      {"a short file", [](const fs::path&) { return std::string("12345"); }, false, false},
      {"codes and a note", [&](const fs::path&) { return kOldCodes + note; }, true, true},
  };
  struct Run {
    const char* name;
    std::vector<std::string> args;
    std::string keys;
  };
  const std::vector<Run> runs = {
      {"editor", {"--keys=-", "F.DAT", "F.DAT"}, "35"},
      {"--mirror", {"--mirror", "F.DAT", "F.DAT"}, ""},
      {"--import", {"--import=T.csv", "F.DAT"}, ""},
  };
  for (const Kind& kind : kinds) {
    for (const Run& each : runs) {
      SCOPED_TRACE(std::string(kind.name) + " through " + each.name);
      ScratchDir dir;
      ScratchDir tmp;
      const std::string old = kind.make(dir.path());
      ASSERT_FALSE(old.empty());
      write_whole_file(dir.file("T.DAT"), cycled("0123456", 190));
      ASSERT_EQ(run_program(MORVILKA_BINARY, {"--export=T.csv", "T.DAT"}, {.working_dir = dir.path()}).exit_code, 0);
      write_whole_file(dir.file("F.DAT"), old);
      const RunResult run = run_program(
          MORVILKA_BINARY, each.args,
          {.stdin_bytes = each.keys, .env = {{"TMPDIR", tmp.path().string()}}, .working_dir = dir.path()});
      const std::string saved = read_whole_file(dir.file("F.DAT"));
      const std::string copy = dir.file("F.DAT.morvilka-old");
      if (each.args[0] == "--mirror" && !kind.mirrors) {
        EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
        EXPECT_EQ(saved, old);
        EXPECT_FALSE(fs::exists(copy));
        continue;
      }
      EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
      EXPECT_NE(saved.substr(0, 190), old.substr(0, 190));
      if (kind.is_pattern) {
        EXPECT_EQ(saved.substr(190), note);
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_EQ(run.err.find("old content"), std::string::npos) << run.err;
      } else {
        EXPECT_EQ(read_whole_file(copy), old);
        EXPECT_NE(run.err.find("the old content of F.DAT, which does not look like a position file"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(", is kept in " + copy + "\n"), std::string::npos) << run.err;
      }
    }
  }
}

// One name on a file that holds something: refused before a key is read (the
// keys stay in the pipe for the next reader), the file untouched, the
// two-name form named; nothing to rescue, as nothing was edited.
TEST(InputFile, OneNameOnAnExistingFileIsRefusedBeforeAnyKey) {
  const std::vector<std::string> olds = {kOldCodes, "1", "record,type\n0,1\n"};
  for (const std::string& old : olds) {
    SCOPED_TRACE(old);
    ScratchDir dir;
    ScratchDir tmp;
    write_whole_file(dir.file("old.dat"), old);
    const RunResult run = run_program(
        "/bin/sh", {"-c", "printf 35 | { \"$M\" --keys=- old.dat; echo \" $?\"; cat; }"},
        {.env = {{"M", MORVILKA_BINARY}, {"TMPDIR", tmp.path().string()}}, .working_dir = dir.path()});
    EXPECT_EQ(run.out, " 2\n35");
    EXPECT_EQ(run.err, "morvilka: old.dat exists, and one name starts a new file; to edit it, run morvilka old.dat "
                       "old.dat\n");
    EXPECT_EQ(read_whole_file(dir.file("old.dat")), old);
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"old.dat"});
    EXPECT_EQ(list_dir(tmp.path()), std::vector<std::string>{});
  }
}

// A file that is no position file whose copy cannot be made anywhere (the
// fault seam fails it) is not replaced: the save fails, its codes go to a
// rescue file, and no partial copy stays.
TEST(OutputFile, NoCopyOfAFileThatIsNoneMeansNoSave) {
  ScratchDir dir;
  const std::string table = "record,type\n0,1\n";
  write_whole_file(dir.file("F.DAT"), table);
  const RunResult run = run_program(MORVILKA_FAULTS_BINARY, {"--keys=-", "F.DAT", "F.DAT"},
                                    {.stdin_bytes = "35",
                                     .env = {{"MORVILKA_FAULT", "copy-old"}, {"XDG_STATE_HOME", dir.file("state")}},
                                     .working_dir = dir.path()});
  EXPECT_EQ(run.exit_code, 2) << run.err;
  EXPECT_EQ(read_whole_file(dir.file("F.DAT")), table);
  EXPECT_NE(run.err.find("cannot keep a copy of F.DAT before replacing it"), std::string::npos) << run.err;
  EXPECT_EQ(read_whole_file(rescue_path_from(run.err)).substr(0, 2), "35");
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"F.DAT", "state"}));
  EXPECT_EQ(list_dir(dir.path() / "state" / "morvilka").size(), 1U);
}

TEST(InputFile, UnreadableToItsUserSaysPermissionDenied) {
  if (const std::string why = missing(MachineNeed::second_user); !why.empty()) GTEST_SKIP() << why;
  const TestUser user = test_user("morvilka-reader");
  ScratchDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  write_whole_file(dir.file("SECRET.DAT"), kOldCodes);
  fs::permissions(dir.file("SECRET.DAT"), fs::perms::owner_read, fs::perm_options::replace);
  const auto [binary, args] = run_as(user, MORVILKA_BINARY, {"--keys=-", "SECRET.DAT", "OUT.DAT"});
  const RunResult run = run_program(binary, args, {.stdin_bytes = "35", .working_dir = dir.path()});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "Error in QEV-position file SECRET.DAT!\n");
  EXPECT_EQ(run.err, "morvilka: cannot open SECRET.DAT: " + reason(EACCES) + "\n");
  EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), kEditedNew);
}

// Runs the program on POS.DAT POS.DAT with keys from a pipe; once it has
// taken `keys`, runs `meanwhile`, then ends the keys. Returns the exit code.
int edit_in_place_while(const fs::path& dir, const fs::path& tmp, const std::string& keys,
                        const std::function<void()>& meanwhile) {
  return run_with_open_keys(MORVILKA_BINARY, {"--keys=-", "POS.DAT", "POS.DAT"}, dir, keys,
                            [&](int, const std::function<void()>& end_keys) {
                              meanwhile();
                              end_keys();
                            },
                            (tmp / "output").string(), {{"TMPDIR", tmp.string()}});
}

// Writes `bytes` over `path` and gives it back its modification time but for
// one nanosecond: the same size, the same second.
void rewrite_within_the_same_second(const std::string& path, const std::string& bytes) {
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) throw std::runtime_error("cannot stat " + path);
  write_whole_file(path, bytes);
  constexpr long nanoseconds_per_second = 1'000'000'000;
  const std::array<timespec, 2> times = {
      timespec{0, UTIME_OMIT}, timespec{before.st_mtim.tv_sec, (before.st_mtim.tv_nsec + 1) % nanoseconds_per_second}};
  if (::utimensat(AT_FDCWD, path.c_str(), times.data(), 0) != 0) throw std::runtime_error("cannot touch " + path);
}

TEST(InputFile, AFileChangedByAnotherProgramMeanwhileIsNotOverwritten) {
  const std::string theirs = std::string(190, '6');
  // As long as the old file: with its modification time put back only the change
  // time tells; moved by one nanosecond, only the nanoseconds of both do.
  const std::string theirs_same_size = theirs + "\n";
  struct Change {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::optional<std::string> left;   // what the file holds afterwards; nullopt: no file
  };
  const std::vector<Change> changes = {
      {"rewritten", [&](const std::string& path) { write_whole_file(path, theirs); }, theirs},
      {"replaced",
       [&](const std::string& path) {
         write_whole_file(path + ".new", theirs);
         fs::rename(path + ".new", path);
       },
       theirs},
      {"rewritten with its time put back",
       [&](const std::string& path) {
         const fs::file_time_type modified = fs::last_write_time(path);
         write_whole_file(path, theirs_same_size);
         fs::last_write_time(path, modified);
       },
       theirs_same_size},
      {"deleted", [](const std::string& path) { fs::remove(path); }, std::nullopt},
      {"rewritten at the same size within the same second",
       [&](const std::string& path) { rewrite_within_the_same_second(path, theirs_same_size); }, theirs_same_size},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    ScratchDir dir;
    ScratchDir tmp;
    write_whole_file(dir.file("POS.DAT"), kOldCodes + "\n");
    EXPECT_EQ(edit_in_place_while(dir.path(), tmp.path(), "35", [&] { change.make(dir.file("POS.DAT")); }), 2);
    if (change.left) {
      EXPECT_EQ(read_whole_file(dir.file("POS.DAT")), *change.left);
    } else {
      EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{});
    }
    const std::string out = read_whole_file((tmp.path() / "output").string());
    EXPECT_NE(out.find("POS.DAT was not replaced, because another program changed it after it was read"),
              std::string::npos)
        << out;
    EXPECT_EQ(read_whole_file(rescue_path_from(out)), kEditedOld);
  }
  // Unchanged, the same run saves.
  ScratchDir dir;
  ScratchDir tmp;
  write_whole_file(dir.file("POS.DAT"), kOldCodes);
  EXPECT_EQ(edit_in_place_while(dir.path(), tmp.path(), "35", [] {}), 0);
  EXPECT_EQ(read_whole_file(dir.file("POS.DAT")), kEditedOld);
}

// Forty runs edit one file in place at the same moment, each setting its own
// record to 6. Each either saves with its change in the file (exit 0) or
// saves nothing over it and names a rescue file that holds its change.
TEST(InputFile, ManyRunsAtOnceEachSaveOrRescueTheirChange) {
  constexpr int run_count = 40;
  ScratchDir dir;
  write_whole_file(dir.file("POS.DAT"), std::string(190, '0'));
  const std::string script =
      "i=0; while [ $i -lt " + std::to_string(run_count) + " ]; do "
      "{ printf '%*s6' $i '' | tr ' ' + | \"$M\" --keys=- POS.DAT POS.DAT > out.$i 2>&1; echo $? > rc.$i; } & "
      "i=$((i + 1)); done; wait";
  const RunResult all = run_program("/bin/sh", {"-c", script},
                                    {.env = {{"M", MORVILKA_BINARY}, {"XDG_STATE_HOME", dir.file("state")}},
                                     .working_dir = dir.path()});
  ASSERT_EQ(all.exit_code, 0) << all.err;
  const std::string saved = read_whole_file(dir.file("POS.DAT"));
  ASSERT_EQ(saved.size(), 190U);
  int saved_count = 0;
  for (int run = 0; run < run_count; ++run) {
    SCOPED_TRACE(run);
    const std::string number = std::to_string(run);
    const std::string said = read_whole_file(dir.file("out." + number));
    const std::string exit_code = read_whole_file(dir.file("rc." + number));
    if (exit_code == "0\n") {
      ++saved_count;
      EXPECT_EQ(saved[static_cast<std::size_t>(run)], '6') << said;
      continue;
    }
    EXPECT_EQ(exit_code, "2\n") << said;
    const std::string rescue = rescue_path_from(said);
    ASSERT_FALSE(rescue.empty()) << said;
    EXPECT_EQ(read_whole_file(rescue).at(static_cast<std::size_t>(run)), '6') << said;
  }
  EXPECT_GE(saved_count, 1);
  EXPECT_FALSE(fs::exists(dir.file(".morvilka-save-lock")));
}

// A rewrite in place (the file has a second link) killed once its copy of
// the old bytes is on disk, at its first write to the file (strace): the copy
// stays in the state folder, named after the file, and the next run on the
// file, by either name, says where it is and how to take it back.
TEST(InputFile, ARewriteCutShortIsNamedByTheNextRun) {
  ScratchDir dir;
  write_whole_file(dir.file("POS.DAT"), kOldCodes);
  fs::create_hard_link(dir.path() / "POS.DAT", dir.path() / "LINK.DAT");
  const std::vector<std::pair<std::string, std::string>> env = {{"XDG_STATE_HOME", dir.file("state")},
                                                                {"ASAN_OPTIONS", "detect_leaks=0"}};
  const RunResult killed =
      run_program("/usr/bin/strace", {"-o", "/dev/null", "-e", "trace=pwrite64", "-e",
                                      "inject=pwrite64:signal=SIGKILL:when=2", "--", MORVILKA_BINARY, "--keys=-",
                                      "POS.DAT", "POS.DAT"},
                  {.stdin_bytes = "35", .env = env, .working_dir = dir.path()});
  ASSERT_EQ(killed.exit_code, 128 + SIGKILL) << killed.err;
  const std::vector<std::string> kept = list_dir(dir.path() / "state" / "morvilka");
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_TRUE(kept[0].starts_with("morvilka-backup-")) << kept[0];
  const std::string copy = (dir.path() / "state" / "morvilka" / kept[0]).string();
  EXPECT_EQ(read_whole_file(copy), kOldCodes);
  for (const std::string name : {"POS.DAT", "LINK.DAT"}) {
    SCOPED_TRACE(name);
    const RunResult next =
        run_program(MORVILKA_BINARY, {"--keys=-", name, name}, {.env = env, .working_dir = dir.path()});
    EXPECT_EQ(next.exit_code, 0) << next.err;
    EXPECT_NE(next.err.find("morvilka: " + name + " may hold new codes with its old end: a save that rewrote it in "
                            "place was cut short. Its old content is in " + copy + "; to take it back, run cp " +
                            copy + " " + name + ", then remove that copy\n"),
              std::string::npos)
        << next.err;
  }
}

// A newline in a file's name, or in the rescue folder's, is shown as \x0A in
// every message, while each message still ends its own line.
TEST(OutputFile, ANewlineInANameIsShownAsAnEscape) {
  struct Case {
    const char* name;
    const char* binary;
    std::vector<std::string> args;
    const char* fault;
    std::string out;                     // all of standard output
    std::size_t err_lines;               // standard error's lines
    std::vector<std::string> err_parts;  // parts of them
  };
  ScratchDir dir;
  const std::string state = dir.file("st\nate");
  const std::string shown_state = dir.file("st\\x0Aate");
  write_whole_file(dir.file("old\n.dat"), kOldCodes);
  const std::vector<Case> cases = {
      {"a failed save", MORVILKA_BINARY, {"--keys=-", "no\nfolder/OUT.DAT"}, "",
       "Error in output file no\\x0Afolder/OUT.DAT!\n", 1,
       {"The codes were saved to " + shown_state + "/morvilka/morvilka-rescue-",
        " instead (the folder no\\x0Afolder does not exist).\n"}},
      {"out of memory in the save", MORVILKA_FAULTS_BINARY, {"--keys=-", "new\n.dat"}, "memory",
       "Error in output file new\\x0A.dat!\n", 1,
       {"The codes were saved to " + shown_state + "/morvilka/morvilka-rescue-", " instead (out of memory).\n"}},
      {"one name on a file", MORVILKA_BINARY, {"--keys=-", "old\n.dat"}, "", "", 1,
       {"morvilka: old\\x0A.dat exists, and one name starts a new file; to edit it, run morvilka old\\x0A.dat "
        "old\\x0A.dat\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run =
        run_program(c.binary, c.args,
                    {.stdin_bytes = "35", .env = {{"XDG_STATE_HOME", state}, {"MORVILKA_FAULT", c.fault}},
                     .working_dir = dir.path()});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(split(run.err, '\n').size(), c.err_lines) << run.err;
    for (const std::string& part : c.err_parts) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
  }
}

// One name alone, on a file that held nothing at start: what another program
// writes there while the editor runs is not replaced either, and the codes
// go to a rescue file; a file that stays empty is saved over.
TEST(OutputFile, WhatAnotherProgramWritesToANewOutputMeanwhileIsNotReplaced) {
  struct Case {
    const char* name;
    std::optional<std::string> at_start;   // nullopt: no file
    std::string meanwhile;
    bool kept;
  };
  const std::string theirs = "precious data\n";
  const std::string saved = "35" + std::string(188, '0');
  const std::vector<Case> cases = {
      {"none at start, written meanwhile", std::nullopt, theirs, true},
      {"empty at start, written meanwhile", "", theirs, true},
      {"none at start, made empty meanwhile", std::nullopt, "", false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    ScratchDir dir;
    ScratchDir tmp;
    if (each.at_start) write_whole_file(dir.file("NEW.DAT"), *each.at_start);
    const fs::path output = tmp.path() / "output";
    const int status = run_with_open_keys(MORVILKA_BINARY, {"--keys=-", "NEW.DAT"}, dir.path(), "35",
                                          [&](int, const std::function<void()>& end_keys) {
                                            write_whole_file(dir.file("NEW.DAT"), each.meanwhile);
                                            end_keys();
                                          },
                                          output.string(), {{"TMPDIR", tmp.path().string()}});
    const std::string out = read_whole_file(output.string());
    if (each.kept) {
      EXPECT_EQ(status, 2);
      EXPECT_EQ(read_whole_file(dir.file("NEW.DAT")), each.meanwhile);
      EXPECT_NE(out.find("NEW.DAT was not replaced, because another program wrote it while it was edited"),
                std::string::npos)
          << out;
      EXPECT_EQ(read_whole_file(rescue_path_from(out)), saved);
    } else {
      EXPECT_EQ(status, 0) << out;
      EXPECT_EQ(read_whole_file(dir.file("NEW.DAT")), saved);
    }
  }
}

// ---- The save ----

// The program run on `names` in `dir` as `user` (root when null): keys "35".
// An existing file is edited in place (its name twice): one name alone does
// not replace a file that holds something.
RunResult save_as(const TestUser* user, const fs::path& dir, const std::vector<std::string>& names,
                  const fs::path& tmp) {
  std::vector<std::string> args = {"--keys=-"};
  args.insert(args.end(), names.begin(), names.end());
  std::string binary = MORVILKA_BINARY;
  if (user != nullptr) std::tie(binary, args) = run_as(*user, MORVILKA_BINARY, args);
  return run_program(binary, args,
                     {.stdin_bytes = "35", .env = {{"TMPDIR", tmp.string()}}, .working_dir = dir});
}

std::string acl_of(const std::string& path) {
  const RunResult run = run_program("/usr/bin/getfacl", {"--omit-header", "--numeric", path});
  if (run.exit_code != 0) throw std::runtime_error("getfacl failed: " + run.err);
  return run.out;
}

std::string xattr_of(const std::string& path) {
  const RunResult run = run_program("/usr/bin/getfattr", {"--only-values", "-n", "user.origin", path});
  return run.exit_code == 0 ? run.out : "";
}

TEST(SaveFile, AGroupMemberKeepsTheOwnersFileTheirs) {
  if (const std::string why = missing(MachineNeed::second_user); !why.empty()) GTEST_SKIP() << why;
  const TestUser owner = test_user("morvilka-owner", "morvilka-team");
  const TestUser member = test_user("morvilka-member", "morvilka-team");
  const unsigned team = test_group("morvilka-team");
  ScratchDir dir;
  ScratchDir tmp;
  fs::permissions(tmp.path(), fs::perms::all);
  const fs::path shared = dir.path() / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(chown(shared.c_str(), owner.uid, team), 0);
  ASSERT_EQ(chmod(shared.c_str(), 02775), 0);
  const std::string file = (shared / "OUT.DAT").string();
  write_whole_file(file, kOldCodes);
  ASSERT_EQ(chown(file.c_str(), owner.uid, team), 0);
  ASSERT_EQ(chmod(file.c_str(), 0660), 0);
  const Stat before = stat_of(file);

  const RunResult run = save_as(&member, shared, {"OUT.DAT", "OUT.DAT"}, tmp.path());
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  const Stat after = stat_of(file);
  EXPECT_EQ(read_whole_file(file), kEditedOld);
  EXPECT_EQ(after.uid, owner.uid);
  EXPECT_EQ(after.gid, team);
  EXPECT_EQ(after.mode, 0660U);
  EXPECT_EQ(after.inode, before.inode);  // rewritten in place: the member could not give a new file away
  EXPECT_EQ(list_dir(shared), std::vector<std::string>{"OUT.DAT"});
  EXPECT_EQ(list_dir(tmp.path()), std::vector<std::string>{});  // the copy of the old bytes is gone
}

struct KeptCase {
  const char* name;
  std::function<void(const std::string& file)> prepare;
  std::function<void(const std::string& file, const Stat& before)> check;
};

const std::vector<KeptCase> kKeptCases = {
    {"AccessControlList",
     [](const std::string& f) {
       run_shell("setfacl -m u:65534:rw,g::r,m::r '" + f + "'");
     },
     [](const std::string& f, const Stat& before) {
       EXPECT_EQ(acl_of(f), "user::rw-\nuser:65534:rw-\t#effective:r--\ngroup::r--\nmask::r--\nother::r--\n\n");
       EXPECT_EQ(stat_of(f).mode, before.mode);
     }},
    {"ExtendedAttribute", [](const std::string& f) { run_shell("setfattr -n user.origin -v survey-7 '" + f + "'"); },
     [](const std::string& f, const Stat&) { EXPECT_EQ(xattr_of(f), "survey-7"); }},
    {"SetIdAndStickyBits", [](const std::string& f) { ASSERT_EQ(chmod(f.c_str(), 07640), 0); },
     [](const std::string& f, const Stat& before) {
       EXPECT_EQ(before.mode, 07640U);
       EXPECT_EQ(stat_of(f).mode, before.mode);
     }},
    // A new file in the folder takes on its default ACL; the old file had none.
    {"NoAccessControlListUnderAFolderDefault",
     [](const std::string& f) { run_shell("setfacl -d -m u:65534:rw '" + fs::path(f).parent_path().string() + "'"); },
     [](const std::string& f, const Stat& before) {
       EXPECT_EQ(acl_of(f), "user::rw-\ngroup::r--\nother::r--\n\n");
       EXPECT_EQ(stat_of(f).mode, before.mode);
     }},
    {"HardLink", [](const std::string& f) { fs::create_hard_link(f, f + ".link"); },
     [](const std::string& f, const Stat& before) {
       EXPECT_EQ(read_whole_file(f + ".link"), kEditedOld);
       EXPECT_EQ(stat_of(f).inode, before.inode);
     }},
    {"NameOf250Bytes", [](const std::string&) {},
     [](const std::string& f, const Stat& before) {
       EXPECT_NE(stat_of(f).inode, before.inode);  // replaced by a rename, not rewritten
     }},
};

void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }

class SaveKeeps : public ::testing::TestWithParam<KeptCase> {};

TEST_P(SaveKeeps, KeepsWhatTheFileHad) {
  const KeptCase& c = GetParam();
  ScratchDir dir;
  ScratchDir tmp;
  const std::string name = std::string(c.name) == "NameOf250Bytes" ? std::string(250, 'n') : "OUT.DAT";
  const std::string file = dir.file(name);
  write_whole_file(file, kOldCodes);
  c.prepare(file);
  const Stat before = stat_of(file);
  const RunResult run = save_as(nullptr, dir.path(), {name, name}, tmp.path());
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(read_whole_file(file), kEditedOld);
  c.check(file, before);
  EXPECT_EQ(list_dir(tmp.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveKeeps, ::testing::ValuesIn(kKeptCases),
                         [](const ::testing::TestParamInfo<KeptCase>& param_info) { return std::string(param_info.param.name); });

// fs.protected_symlinks set for the test's life, and put back after.
class ProtectedSymlinks {
 public:
  ProtectedSymlinks() : saved_(read_whole_file(path_)) { write_whole_file(path_, "1\n"); }
  ProtectedSymlinks(const ProtectedSymlinks&) = delete;
  ProtectedSymlinks& operator=(const ProtectedSymlinks&) = delete;
  ~ProtectedSymlinks() { write_whole_file(path_, saved_); }

 private:
  const std::string path_ = "/proc/sys/fs/protected_symlinks";
  std::string saved_;
};

TEST(SaveFile, ALinkPlantedInAStickyFolderIsNotFollowed) {
  if (const std::string why = missing(MachineNeed::second_user); !why.empty()) GTEST_SKIP() << why;
  const TestUser planter = test_user("morvilka-planter");
  const TestUser victim = test_user("morvilka-victim");
  const ProtectedSymlinks protection;
  ScratchDir dir;
  ScratchDir tmp;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::replace);
  fs::permissions(tmp.path(), fs::perms::all);
  const fs::path sticky = dir.path() / "sticky";
  fs::create_directory(sticky);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  const fs::path own = dir.path() / "victims";
  fs::create_directory(own);
  ASSERT_EQ(chown(own.c_str(), victim.uid, victim.gid), 0);
  const std::string precious = (own / "precious.dat").string();
  write_whole_file(precious, kOldCodes);
  ASSERT_EQ(chown(precious.c_str(), victim.uid, victim.gid), 0);
  for (const auto& [link, target] : {std::pair{"to-file.dat", precious}, {"to-new.dat", (own / "new.dat").string()}}) {
    SCOPED_TRACE(link);
    const fs::path planted = sticky / link;
    fs::create_symlink(target, planted);
    ASSERT_EQ(lchown(planted.c_str(), planter.uid, planter.gid), 0);
    const RunResult run = save_as(&victim, sticky, {link}, tmp.path());
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(run.out.starts_with(std::string("Error in output file ") + link + "!\n")) << run.out;
    EXPECT_NE(run.err.find(reason(EACCES)), std::string::npos) << run.err;
    EXPECT_EQ(read_whole_file(rescue_path_from(run.err)), kEditedNew);
    EXPECT_EQ(read_whole_file(precious), kOldCodes);
    EXPECT_EQ(list_dir(own), std::vector<std::string>{"precious.dat"});
    EXPECT_TRUE(fs::is_symlink(planted));
  }
  // The planter's own link is followed, as the kernel would.
  const std::string theirs = (sticky / "theirs.dat").string();
  write_whole_file(theirs, "");
  ASSERT_EQ(chown(theirs.c_str(), planter.uid, planter.gid), 0);
  fs::create_symlink("theirs.dat", sticky / "own-link.dat");
  ASSERT_EQ(lchown((sticky / "own-link.dat").c_str(), planter.uid, planter.gid), 0);
  const RunResult run = save_as(&planter, sticky, {"own-link.dat"}, tmp.path());
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(read_whole_file(theirs), kEditedNew);
  // So is someone else's link in a folder open to all that is not sticky.
  const fs::path open = dir.path() / "open";
  fs::create_directory(open);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  fs::create_symlink(precious, open / "link.dat");
  ASSERT_EQ(lchown((open / "link.dat").c_str(), planter.uid, planter.gid), 0);
  const RunResult open_run = save_as(&victim, open, {"link.dat", "link.dat"}, tmp.path());
  EXPECT_EQ(open_run.exit_code, 0) << open_run.out << open_run.err;
  EXPECT_EQ(read_whole_file(precious), kEditedOld);
}

TEST(SaveFile, AWritableFileInSomeoneElsesStickyFolderIsRewrittenInPlace) {
  if (const std::string why = missing(MachineNeed::second_user); !why.empty()) GTEST_SKIP() << why;
  const TestUser user = test_user("morvilka-tenant");
  ScratchDir dir;
  ScratchDir tmp;
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(tmp.path(), fs::perms::all);
  ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
  // Root's file in root's sticky folder, writable by all: the rename is refused, the file is not.
  const std::string file = dir.file("OUT.DAT");
  write_whole_file(file, kOldCodes);
  ASSERT_EQ(chmod(file.c_str(), 0666), 0);
  const RunResult run = save_as(&user, dir.path(), {"OUT.DAT", "OUT.DAT"}, tmp.path());
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(read_whole_file(file), kEditedOld);
  EXPECT_EQ(stat_of(file).uid, 0U);
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"OUT.DAT"});
}

// A file mounted over another for the test's life (mount --bind; root only).
class BindMount {
 public:
  BindMount(const std::string& source, std::string target) : target_(std::move(target)) {
    run_shell("mount --bind '" + source + "' '" + target_ + "'");
  }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;
  ~BindMount() { run_program("/bin/umount", {target_}); }

 private:
  std::string target_;
};

TEST(SaveFile, AFileTheRenameCannotReplaceIsRewrittenInPlace) {
  if (const std::string why = missing(MachineNeed::private_mounts); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  ScratchDir tmp;
  write_whole_file(dir.file("REAL.DAT"), kOldCodes);
  write_whole_file(dir.file("OUT.DAT"), "");
  const BindMount mount(dir.file("REAL.DAT"), dir.file("OUT.DAT"));
  // Everything else carries over (root saves), but a mount point cannot be renamed over.
  const RunResult run = save_as(nullptr, dir.path(), {"OUT.DAT", "OUT.DAT"}, tmp.path());
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(read_whole_file(dir.file("REAL.DAT")), kEditedOld);
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"OUT.DAT", "REAL.DAT"}));
  EXPECT_EQ(list_dir(tmp.path()), std::vector<std::string>{});
}

// ---- The process ----

struct ShellCase {
  const char* name;
  const char* script;        // run by sh in a scratch folder; $M is the program
  int exit_code;             // of the script, which ends with the program's
  std::string report;        // what report.txt must hold, or "" when there is none
  std::string out_dat;       // what OUT.DAT must hold, or "" when there is none
  std::string err_part;      // a part of standard error, or ""
  bool err_is_all = false;   // err_part is all of standard error
  bool rescued = false;      // the report, on standard error, names a rescue file with the codes
  MachineNeed needs = MachineNeed::nothing;   // skipped, with the reason, where the machine lacks it
};

const std::vector<ShellCase> kShellCases = {
    {"StandardOutputAsAFileKeepsWhatSurroundsIt",
     "{ echo header; printf 35 | \"$M\" --keys=- /dev/stdout; echo footer; } > report.txt", 0,
     "header\n" + kEditedNew + "footer\n", "", ""},
    {"ProcSelfFdToo", "{ echo header; printf 35 | \"$M\" --keys=- /proc/self/fd/1; echo footer; } > report.txt", 0,
     "header\n" + kEditedNew + "footer\n", "", ""},
    {"StandardErrorAsAFile", "{ echo header >&2; printf 35 | \"$M\" --keys=- /dev/fd/2; } 2> report.txt", 0,
     "header\n" + kEditedNew, "", ""},
    // The reader is gone before the program writes: the report moves to standard error.
    // Printed on descriptor 3: the program's exit code.
    {"BrokenPipe", "exec 3>&1; { sleep 0.2; printf 35 | \"$M\" --keys=- /dev/stdout; echo $? >&3; } | true", 0,
     "", "", "Error in output file /dev/stdout!\n", false, true},
    // The limit (5120 bytes) lets the first buffer of the table out and stops
    // the rest, which only the flush at the end writes.
    {"ExportToStandardOutputPastTheFileSizeLimit",
     "printf 0123456 > IN.DAT; trap '' XFSZ; ulimit -f 10; \"$M\" --export=- IN.DAT > report.txt", 1, "", "",
     "morvilka: the table was not written (standard output: " + reason(EFBIG) + ").\n",
     true},
    {"ClosedStandardInputEndsTheKeys", "\"$M\" --keys=- OUT.DAT <&-", 0, "", std::string(190, '0'), ""},
    // The input message goes to /dev/null: no pipe or file of ours took descriptor 1.
    {"ClosedStandardOutput", "printf 35 | \"$M\" --keys=- missing.dat OUT.DAT >&-", 0, "", kEditedNew,
     "morvilka: cannot open missing.dat: " + reason(ENOENT) + "\n", true},
    // What stands in for a closed standard output takes nothing for good.
    {"ClosedStandardOutputTakesNoTable", "printf 35 > IN.DAT; \"$M\" --export=- IN.DAT >&-", 1, "", "",
     "morvilka: the table was not written (standard output was closed when the program started).\n",
     true},
    {"ClosedStandardOutputTakesNoSummary", "printf 35 > IN.DAT; \"$M\" --summary IN.DAT >&-", 2, "", "",
     "morvilka: the summary was not written (standard output was closed when the program started).\n",
     true},
    {"ClosedStandardOutputTakesNoCodes", "printf 35 | \"$M\" --keys=- /dev/stdout >&-; echo $?", 0, "", "",
     "cannot write /dev/stdout, the standard output, which was closed when the program started", false, true},
    // A FIFO that nobody reads would hold the program in open() for good.
    {"AFifoNobodyReads",
     "mkfifo OUT.DAT; printf 35 | \"$M\" --keys=- OUT.DAT > report.txt; echo $?", 0,
     "Error in output file OUT.DAT!\n", "", "cannot write OUT.DAT, a pipe that no program reads", false, true},
    // In a private mount namespace: TMPDIR a full file system, and the state
    // folder one that cannot be made (under /dev/null). The copy of a file
    // rewritten in place (it has a second link) fails there, is removed, and
    // is made in the file's own folder instead.
    {"BackupInAFullTmpdirMovesToTheFilesFolder",
     "printf %0190d 0 > OUT.DAT; ln OUT.DAT LINK.DAT; export XDG_STATE_HOME=/dev/null; unshare -m sh -c '"
     "mount -t tmpfs -o size=4k none \"$TMPDIR\" && { cat /dev/zero > \"$TMPDIR/filler\" 2>/dev/null; "
     "printf 35 | \"$M\" --keys=- OUT.DAT OUT.DAT; echo $? > report.txt; ls -A \"$TMPDIR\" >> report.txt; "
     "ls -A >> report.txt; }'",
     0, "0\nfiller\nLINK.DAT\nOUT.DAT\nreport.txt\n", kEditedNew, "", false, false, MachineNeed::private_mounts},
    // The rescue file after a failed save goes to the state folder, which a
    // reboot keeps; read-only, to TMPDIR; that full too (and the state folder
    // one that cannot be made, under /dev/null), to /tmp. The
    // program is run from a copy in the scratch folder, the working folder,
    // which stays reachable when /tmp is mounted over: the build may itself
    // lie under /tmp.
    {"RescueInTheStateFolder",
     "export XDG_STATE_HOME=\"$PWD/state\"; printf 35 | \"$M\" --keys=- no/such/OUT.DAT > /dev/null; "
     "echo $? > report.txt; ls -A \"$TMPDIR\" >> report.txt; cat state/morvilka/morvilka-rescue-*.dat >> report.txt",
     0, "2\n" + kEditedNew, "", "The codes were saved to /"},
    {"RescueInAReadOnlyStateFolderMovesToTmpdir",
     "mkdir state && unshare -m sh -c 'mount -t tmpfs -o ro none state && export XDG_STATE_HOME=\"$PWD/state\" && "
     "{ printf 35 | \"$M\" --keys=- no/such/OUT.DAT > /dev/null; echo $? > report.txt; "
     "ls -A state >> report.txt; cat \"$TMPDIR\"/morvilka-rescue-*.dat >> report.txt; }'",
     0, "2\n" + kEditedNew, "", "The codes were saved to /", false, false, MachineNeed::private_mounts},
    {"RescueInAFullTmpdirMovesToTmp",
     "cp \"$M\" ./morvilka && export XDG_STATE_HOME=/dev/null && unshare -m sh -c 'mount -t tmpfs none /tmp && "
     "mkdir -p \"$TMPDIR\" && "
     "mount -t tmpfs -o size=4k none \"$TMPDIR\" && { cat /dev/zero > \"$TMPDIR/filler\" 2>/dev/null; "
     "printf 35 | ./morvilka --keys=- no/such/OUT.DAT > /dev/null; echo $? > report.txt; "
     "ls -A \"$TMPDIR\" >> report.txt; cat /tmp/morvilka-rescue-*.dat >> report.txt; }'",
     0, "2\nfiller\n" + kEditedNew, "", "The codes were saved to /tmp/morvilka-rescue-", false, false,
     MachineNeed::private_mounts},
    // A folder that only lets files be added (chattr +a): no temporary file
    // is made there, since it could neither replace the file nor go away.
    {"AppendOnlyFolderGetsNoTemporaryFile",
     "mkdir ao && printf %0190d 0 > ao/OUT.DAT && chattr +a ao && { "
     "printf 35 | \"$M\" --keys=- ao/OUT.DAT ao/OUT.DAT; echo $? > report.txt; "
     "printf 35 | \"$M\" --keys=- ao/NEW.DAT; echo $? >> report.txt; ls -A ao >> report.txt; "
     "cat ao/OUT.DAT ao/NEW.DAT >> report.txt; chattr -a ao; }",
     0, "0\n0\nNEW.DAT\nOUT.DAT\n" + kEditedNew + kEditedNew, "", "", true, false, MachineNeed::append_only_folders},
    // Nor its copy of the old bytes, when TMPDIR cannot take it: it could not
    // be removed from there; it goes to /tmp.
    {"AppendOnlyFolderGetsNoBackupEither",
     "mkdir ao && printf %0190d 0 > ao/OUT.DAT && ln ao/OUT.DAT ao/LINK.DAT && chattr +a ao && { "
     "printf 35 | TMPDIR=/nonexistent \"$M\" --keys=- ao/OUT.DAT ao/OUT.DAT; echo $? > report.txt; "
     "ls -A ao >> report.txt; cat ao/OUT.DAT >> report.txt; chattr -a ao; }",
     0, "0\nLINK.DAT\nOUT.DAT\n" + kEditedNew, "", "", true, false, MachineNeed::append_only_folders},
};

void PrintTo(const ShellCase& c, std::ostream* out) { *out << c.name; }

class ProcessStreams : public ::testing::TestWithParam<ShellCase> {};

TEST_P(ProcessStreams, ReportsAndSaves) {
  const ShellCase& c = GetParam();
  if (const std::string why = missing(c.needs); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  ScratchDir tmp;
  const RunResult run = run_program("/bin/sh", {"-c", c.script},
                                    {.env = {{"M", MORVILKA_BINARY}, {"TMPDIR", tmp.path().string()}},
                                     .working_dir = dir.path()});
  EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
  if (!c.report.empty()) {
    EXPECT_EQ(read_whole_file(dir.file("report.txt")), c.report);
  }
  if (!c.out_dat.empty()) {
    EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), c.out_dat);
  }
  if (c.err_is_all) {
    EXPECT_EQ(run.err, c.err_part);
  } else {
    EXPECT_NE(run.err.find(c.err_part), std::string::npos) << run.err;
  }
  if (c.rescued) {
    EXPECT_EQ(run.out, "2\n");
    EXPECT_EQ(read_whole_file(rescue_path_from(run.err)), kEditedNew);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessStreams, ::testing::ValuesIn(kShellCases),
                         [](const ::testing::TestParamInfo<ShellCase>& param_info) { return std::string(param_info.param.name); });

// Standard output is a pipe whose reader went away before the program
// started: every fixed text a run says comes out on standard error instead.
TEST(Process, EveryMessageReachesStandardErrorWhenStandardOutputIsGone) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string said;   // what standard output would have held
  };
  const Case cases[] = {
      {{"a", "b", "c"}, 255, "Error in number of arguments!\nCommand: morvilka [FINP] [FOUT]\n"},
      {{"--import=x.csv", "a", "b"}, 255, "Error in number of arguments!\nCommand: morvilka --import=FILE.csv FOUT\n"},
      {{"--render=x.png"}, 255, "Error in number of arguments!\nCommand: morvilka --render=FILE.png FINP\n"},
      {{"--export=x.csv", "missing.dat"}, 1, "Error in QEV-position file missing.dat!\n"},
      {{"--keys=-", "missing.dat", "OUT.DAT"}, 0, "Error in QEV-position file missing.dat!\n"},
      {{"--keys=-", "no-such-folder/OUT.DAT"}, 2, "Error in output file no-such-folder/OUT.DAT!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    ScratchDir dir;
    ScratchDir tmp;
    const RunResult run = run_program(
        MORVILKA_BINARY, c.args,
        {.env = {{"TMPDIR", tmp.path().string()}}, .working_dir = dir.path(), .stdout_reader_gone = true});
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
}

TEST(Process, OutOfMemory) {
  ScratchDir dir;
  ScratchDir tmp;
  // No keys: the program ends before it would read them.
  const RunResult start = run_program(MORVILKA_FAULTS_BINARY, {"--keys=-", "OUT.DAT"},
                                      {.env = {{"MORVILKA_FAULT", "start"}}, .working_dir = dir.path()});
  EXPECT_EQ(start.exit_code, 255);
  EXPECT_EQ(start.out, "FATAL ERROR: Error in memory allocation!\n");
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{});

  const RunResult save = run_program(MORVILKA_FAULTS_BINARY, {"--keys=-", "OUT.DAT"},
                                     {.stdin_bytes = "35",
                                      .env = {{"MORVILKA_FAULT", "memory"}, {"TMPDIR", tmp.path().string()}},
                                      .working_dir = dir.path()});
  EXPECT_EQ(save.exit_code, 2);
  EXPECT_TRUE(save.out.starts_with("Error in output file OUT.DAT!\n")) << save.out;
  EXPECT_NE(save.err.find("(out of memory)"), std::string::npos) << save.err;
  EXPECT_EQ(read_whole_file(rescue_path_from(save.err)), kEditedNew);
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{});

  write_whole_file(dir.file("OUT.DAT"), kOldCodes);

  // Out of memory while editing (keys dropped), and also while saving: the
  // codes set so far go to a rescue file, the file is left, status 2 as documented.
  for (const std::string faults : {"editing", "editing,memory"}) {
    SCOPED_TRACE(faults);
    const RunResult editing = run_program(MORVILKA_FAULTS_BINARY, {"--keys=-", "OUT.DAT", "OUT.DAT"},
                                          {.stdin_bytes = "35",
                                           .env = {{"MORVILKA_FAULT", faults}, {"TMPDIR", tmp.path().string()}},
                                           .working_dir = dir.path()});
    EXPECT_EQ(editing.exit_code, 2);
    EXPECT_TRUE(editing.err.starts_with(
        "morvilka: out of memory while editing; the codes set so far go to a rescue file\n"))
        << editing.err;
    EXPECT_EQ(editing.out, "Error in output file OUT.DAT!\n");
    EXPECT_EQ(read_whole_file(rescue_path_from(editing.err)), kEditedOld);
    EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), kOldCodes);
  }
}

// The program under every address-space limit from the one where the system
// cannot even load it to one where it runs through: each run ends in one of
// the ways the manual gives (never an abort), and loses no code.
TEST(Process, EveryMemoryLimitEndsAsDocumented) {
  if (kAddressSanitizer) GTEST_SKIP() << kNoLimitUnderAddressSanitizer;
  const auto run_at = [](int limit_kb, const ScratchDir& dir, const ScratchDir& tmp) {
    return run_program("/bin/sh", {"-c", "ulimit -v " + std::to_string(limit_kb) + " && exec \"$M\" --keys=- OUT.DAT"},
                       {.stdin_bytes = "35",
                        .env = {{"M", MORVILKA_BINARY}, {"TMPDIR", tmp.path().string()}},
                        .working_dir = dir.path()});
  };
  constexpr int coarse_step_kb = 256;
  constexpr int fine_step_kb = 4;
  constexpr int most_kb = 1024 * 1024;
  // The system's loader failed before the program ran: it says so (127), or
  // the kernel ends the half-loaded process (SIGSEGV).
  constexpr int loader_fails = 127;
  constexpr int loader_killed = 128 + SIGSEGV;
  const auto not_loaded = [](const RunResult& run) {
    return run.exit_code == loader_fails || run.exit_code == loader_killed;
  };
  // The highest coarse limit at which the loader still fails.
  int limit_kb = coarse_step_kb;
  for (;; limit_kb += coarse_step_kb) {
    ASSERT_LT(limit_kb, most_kb) << "the loader fails at every limit";
    const ScratchDir dir;
    const ScratchDir tmp;
    if (!not_loaded(run_at(limit_kb + coarse_step_kb, dir, tmp))) break;
  }
  int saved_runs = 0;
  for (int runs_after_saving = 0; runs_after_saving < coarse_step_kb / fine_step_kb; limit_kb += fine_step_kb) {
    ASSERT_LT(limit_kb, most_kb) << "no limit let the program save";
    SCOPED_TRACE(std::to_string(limit_kb) + " KiB");
    const ScratchDir dir;
    const ScratchDir tmp;
    const RunResult run = run_at(limit_kb, dir, tmp);
    if (not_loaded(run)) {
      EXPECT_EQ(saved_runs, 0) << "the loader failed above a limit where the program ran: " << run.err;
      EXPECT_EQ(run.out, "");
      continue;
    }
    switch (run.exit_code) {
      case 0:
        EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), kEditedNew) << run.err;
        ++saved_runs;
        break;
      case 2:
        EXPECT_EQ(read_whole_file(rescue_path_from(run.err)), kEditedNew) << run.err;
        break;
      case 255:
        // At start, before any key was read: nothing to lose.
        EXPECT_TRUE(run.out.starts_with("FATAL ERROR: Error in memory allocation")) << run.out << run.err;
        EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{});
        break;
      default:
        ADD_FAILURE() << "exit status " << run.exit_code << ": " << run.out << run.err;
    }
    if (saved_runs > 0) ++runs_after_saving;
  }
}

}  // namespace
