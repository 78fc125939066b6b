// Saving through the built program when it cannot be done: every failure
// leaves an old output file byte for byte, leaves no temporary file, puts the
// codes in a rescue file and ends with exit code 2. Also the quit signals and
// hostile inputs. Permission cases run the program as "nobody" when the tests
// run as root, since root ignores permission bits; the old file is then
// nobody's, so that an injected fault is what stops the save.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// A position file, which must survive (a file that is none is copied first:
// file_safety_test.cpp).
const std::string old_contents = std::string(95, '1') + std::string(95, '4');
const std::string edited_codes = "35" + std::string(188, '0');
// Keys "35" on old_contents read as codes: its first two characters replaced.
const std::string edited_old_contents = "35" + old_contents.substr(2);
constexpr const char* setpriv = "/usr/bin/setpriv";

// The program, as the user "nobody" when we are root.
std::pair<std::string, std::vector<std::string>> as_user(const char* binary, std::vector<std::string> args) {
  if (geteuid() != 0) return {binary, std::move(args)};
  std::vector<std::string> wrapped = {"--reuid=65534", "--regid=65534", "--clear-groups", "--", binary};
  wrapped.insert(wrapped.end(), args.begin(), args.end());
  return {setpriv, wrapped};
}

struct FailureCase {
  const char* name;
  const char* fault;                     // MORVILKA_FAULT for morvilka-faults, or "" for the plain program
  std::function<std::string(const fs::path&)> prepare;   // returns the output name
  bool old_file_exists;
  std::string reason;                    // what the reason line says
};

std::string system_says(int error_number) { return std::generic_category().message(error_number); }

void chmod_to(const fs::path& path, fs::perms perms) { fs::permissions(path, perms, fs::perm_options::replace); }

// The old output, owned by the user the program runs as.
std::string existing_output(const fs::path& dir) {
  const std::string out = (dir / "OUT.DAT").string();
  write_whole_file(out, old_contents);
  if (geteuid() == 0 && chown(out.c_str(), 65534, 65534) != 0) throw std::runtime_error("cannot give " + out + " away");
  return out;
}

TEST(Saving, FailuresLoseNothingAndSayWhere) {
  const std::vector<FailureCase> cases = {
      {"missing folder", "", [](const fs::path& dir) { return (dir / "no-such-folder" / "OUT.DAT").string(); }, false,
       "/no-such-folder does not exist"},
      {"read-only folder", "",
       [](const fs::path& dir) {
         fs::create_directory(dir / "ro");
         chmod_to(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                  fs::perms::others_exec);
         return (dir / "ro" / "OUT.DAT").string();
       },
       false, system_says(EACCES)},
      {"read-only existing file", "",
       [](const fs::path& dir) {
         const std::string out = existing_output(dir);
         chmod_to(out, fs::perms::owner_read | fs::perms::others_read);
         return out;
       },
       true, system_says(EACCES)},
      {"a device that is full", "", [](const fs::path&) { return std::string("/dev/full"); }, false,
       system_says(ENOSPC)},
      {"name too long", "", [](const fs::path& dir) { return (dir / std::string(300, 'n')).string(); }, false,
       system_says(ENAMETOOLONG)},
      {"temporary file", "tempfile", [](const fs::path& dir) { return (dir / "OUT.DAT").string(); }, false,
       system_says(EACCES)},
      {"write", "write", existing_output, true, system_says(ENOSPC)},
      {"fsync", "fsync", existing_output, true, system_says(EIO)},
      {"close", "close", existing_output, true, system_says(EIO)},
      {"rename", "rename", existing_output, true, system_says(EIO)},
      // No temporary file: rewritten in place, where the old bytes are put back after the failure.
      {"truncate in place", "tempfile,truncate", existing_output, true, system_says(EIO)},
      {"write in place", "tempfile,write", existing_output, true, system_says(ENOSPC)},
      {"fsync in place", "tempfile,fsync", existing_output, true, system_says(EIO)},
      // The copy of the old bytes fails in every place it can go: each failed copy is removed.
      {"copy before rewriting in place", "tempfile,backup", existing_output, true, system_says(ENOSPC)},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    chmod_to(dir.path(), fs::perms::all);
    fs::create_directory(dir.path() / "tmp");
    chmod_to(dir.path() / "tmp", fs::perms::all);
    const std::string output = c.prepare(dir.path());
    const bool with_fault = std::string(c.fault).empty() == false;
    // An existing file is edited in place: one name alone would not replace it.
    std::vector<std::string> names = {"--keys=-", output};
    if (c.old_file_exists) names.push_back(output);
    const auto [binary, args] = as_user(with_fault ? MORVILKA_FAULTS_BINARY : MORVILKA_BINARY, names);
    const RunResult run = run_program(binary, args,
                                      {.stdin_bytes = "35",
                                       .env = {{"TMPDIR", (dir.path() / "tmp").string()},
                                               {"XDG_STATE_HOME", (dir.path() / "tmp").string()},
                                               {"MORVILKA_FAULT", c.fault}},
                                       .working_dir = dir.path()});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(run.out.starts_with("Error in output file " + output + "!\n")) << run.out;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    const std::string rescue = rescue_path_from(run.err);
    ASSERT_FALSE(rescue.empty()) << run.err;
    // The name the manual gives: morvilka-rescue-XXXXXX.dat.
    const std::string rescue_name = fs::path(rescue).filename().string();
    EXPECT_TRUE(rescue_name.starts_with("morvilka-rescue-") && rescue_name.ends_with(".dat") &&
                rescue_name.size() == std::string("morvilka-rescue-XXXXXX.dat").size())
        << rescue_name;
    EXPECT_EQ(fs::path(rescue).parent_path(), dir.path() / "tmp" / "morvilka");
    EXPECT_EQ(list_dir(dir.path() / "tmp"), std::vector<std::string>{"morvilka"});
    EXPECT_EQ(list_dir(dir.path() / "tmp" / "morvilka"), std::vector<std::string>{rescue_name});
    EXPECT_EQ(read_whole_file(rescue), c.old_file_exists ? edited_old_contents : edited_codes);
    if (c.old_file_exists) {
      EXPECT_EQ(read_whole_file(output), old_contents);
      EXPECT_EQ(list_dir(fs::path(output).parent_path()), (std::vector<std::string>{"OUT.DAT", "tmp"}));
    }
  }
}

// Edits OUT.DAT in `dir` (old_contents) with a save whose rename fails and
// whose temporary file cannot be removed, as a save killed before its rename
// leaves it; the rescue goes to `tmp`.
RunResult save_that_leaves_its_temporary_file(const ScratchDir& dir, const ScratchDir& tmp) {
  write_whole_file(dir.file("OUT.DAT"), old_contents);
  return run_program(
      MORVILKA_FAULTS_BINARY, {"--keys=-", "OUT.DAT", "OUT.DAT"},
      {.stdin_bytes = "35", .env = {{"MORVILKA_FAULT", "rename,unlink"}, {"TMPDIR", tmp.path().string()}},
       .working_dir = dir.path()});
}

// A file of the save's own that cannot be removed is named, so that the user can.
TEST(Saving, AFileTheSaveCannotRemoveIsNamed) {
  ScratchDir dir;
  ScratchDir tmp;
  const RunResult run = save_that_leaves_its_temporary_file(dir, tmp);
  EXPECT_EQ(run.exit_code, 2);
  const std::vector<std::string> left = list_dir(dir.path());
  ASSERT_EQ(left.size(), 2U);
  EXPECT_TRUE(left[0].starts_with(".morvilka-")) << left[0];
  const std::string left_path = "./" + left[0];
  EXPECT_NE(run.err.find("the file " + left_path + ", left from this save, could not be removed (" +
                         std::generic_category().message(EPERM) + "); remove it by hand"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(read_whole_file(dir.file(left[0])), edited_old_contents);
  EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), old_contents);
  EXPECT_EQ(read_whole_file(rescue_path_from(run.err)), edited_old_contents);
}

// A run that saves what it was asked for but cannot remove a file of that
// save (here the temporary file made before the save saw that the old file
// has a second name, and so rewrote it in place) says which, whatever it
// saved: a picture, a table, a screenshot.
TEST(Saving, EveryRunThatSavedNamesTheFileItCouldNotRemove) {
  struct Case {
    const char* what;
    std::vector<std::string> words;
    const char* written;   // the file with two names that the run writes over
    int exit_code;
  };
  const std::vector<Case> cases = {
      {"a PNG picture", {"--render=OUT.png", "IN.DAT"}, "OUT.png", 0},
      {"an SVG picture", {"--render=OUT.svg", "IN.DAT"}, "OUT.svg", 0},
      {"a table", {"--export=OUT.csv", "IN.DAT"}, "OUT.csv", 0},
      {"the editor's screenshot", {"--keys=-", "--screenshot=OUT.png", "IN.DAT", "SAVED.DAT"}, "OUT.png", 0},
      {"the changes of --diff", {"--diff", "--render=OUT.png", "IN.DAT", "OTHER.DAT"}, "OUT.png", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    ScratchDir tmp;
    write_whole_file(dir.file("IN.DAT"), edited_codes);
    write_whole_file(dir.file("OTHER.DAT"), std::string(190, '1'));
    const std::string written = c.written;
    write_whole_file(dir.file(written), old_contents);
    fs::create_hard_link(dir.file(written), dir.file(written + ".link"));
    const RunResult run = run_program(
        MORVILKA_FAULTS_BINARY, c.words,
        {.env = {{"MORVILKA_FAULT", "unlink"}, {"TMPDIR", tmp.path().string()}}, .working_dir = dir.path()});
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    std::vector<std::string> left;
    for (const std::string& name : list_dir(dir.path())) {
      if (name.starts_with(".morvilka-")) left.push_back(name);
    }
    ASSERT_EQ(left.size(), 1U) << run.err;
    EXPECT_NE(run.err.find("the file ./" + left[0] + ", left from this save, could not be removed (" +
                           std::generic_category().message(EPERM) + "); remove it by hand"),
              std::string::npos)
        << run.err;
    EXPECT_NE(read_whole_file(dir.file(written)), old_contents);
    EXPECT_EQ(read_whole_file(dir.file(written + ".link")), read_whole_file(dir.file(written)));
  }
}

// The temporary files of saves that were killed (.morvilka-unfinished-save-
// and six characters) go with the next save in their folder once they are a
// day old; nothing else there does, not even the leftovers of the older,
// shorter name, which a user's file may have too.
TEST(Saving, StaleTemporaryFilesOfKilledSavesAreRemoved) {
  ScratchDir dir;
  const auto two_days_ago = fs::file_time_type::clock::now() - std::chrono::hours(48);
  const std::vector<std::string> old_names = {
      ".morvilka-unfinished-save-Ab3dE9", ".morvilka-unfinished-save-Ab3dE9.dat", ".morvilka-unfinished-save-Ab3dE",
      ".morvilka-Ab3dE9", "morvilka-rescue-Ab3dE9.dat", "notes.txt"};
  for (const std::string& name : old_names) {
    write_whole_file(dir.file(name), "x");
    fs::last_write_time(dir.path() / name, two_days_ago);
  }
  write_whole_file(dir.file(".morvilka-unfinished-save-fresh1"), "x");
  const RunResult run = run_program(MORVILKA_BINARY, {"--keys=-", "OUT.DAT"}, {.stdin_bytes = "35", .working_dir = dir.path()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(list_dir(dir.path()),
            (std::vector<std::string>{".morvilka-Ab3dE9", ".morvilka-unfinished-save-Ab3dE",
                                      ".morvilka-unfinished-save-Ab3dE9.dat", ".morvilka-unfinished-save-fresh1",
                                      "OUT.DAT", "morvilka-rescue-Ab3dE9.dat", "notes.txt"}));
}

// A user's own old files whose names begin as a save's temporary files did
// survive a save; what a save that was stopped before its rename really left
// there goes.
TEST(Saving, OnlyARealLeftoverOfASaveIsSweptAway) {
  ScratchDir dir;
  ScratchDir tmp;
  const RunResult stopped = save_that_leaves_its_temporary_file(dir, tmp);
  ASSERT_EQ(stopped.exit_code, 2) << stopped.err;
  const std::vector<std::string> left = list_dir(dir.path());
  ASSERT_EQ(left.size(), 2U);
  const std::string& leftover = left[0];
  const auto days_ago = [](int days) { return fs::file_time_type::clock::now() - std::chrono::hours(24 * days); };
  fs::last_write_time(dir.path() / leftover, days_ago(2));
  for (const std::string name : {".morvilka-config", ".morvilka-backup"}) {
    write_whole_file(dir.file(name), "important\n");
    fs::last_write_time(dir.path() / name, days_ago(3));
  }
  const RunResult run =
      run_program(MORVILKA_BINARY, {"--keys=-", "OUT.DAT", "OUT.DAT"}, {.stdin_bytes = "5", .working_dir = dir.path()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{".morvilka-backup", ".morvilka-config", "OUT.DAT"}))
      << "the leftover was " << leftover;
  EXPECT_EQ(read_whole_file(dir.file(".morvilka-config")), "important\n");
  EXPECT_EQ(read_whole_file(dir.file(".morvilka-backup")), "important\n");
  std::string saved = old_contents;
  saved[0] = '5';
  EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), saved);
}

// Another user's leftover under the same name, as old, is not ours to remove.
TEST(Saving, AnotherUsersLeftoverIsNotSweptAway) {
  if (const std::string why = missing(MachineNeed::root); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  const std::string theirs = ".morvilka-unfinished-save-Other1";
  write_whole_file(dir.file(theirs), "x");
  ASSERT_EQ(chown(dir.file(theirs).c_str(), 65534, 65534), 0);
  fs::last_write_time(dir.path() / theirs, fs::file_time_type::clock::now() - std::chrono::hours(48));
  const RunResult run = run_program(MORVILKA_BINARY, {"--keys=-", "OUT.DAT"}, {.stdin_bytes = "35", .working_dir = dir.path()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{theirs, "OUT.DAT"}));
}

// The program under strace, its output written to `log` (-y: each
// descriptor with its file's name), with `trace` as strace's own words.
RunResult run_traced(const fs::path& dir, const fs::path& log, const std::vector<std::string>& trace,
                     const std::vector<std::string>& words, const std::string& tmpdir,
                     const std::string& state_home = "") {
  std::vector<std::string> args = {"-f", "-y", "-o", log.string()};
  args.insert(args.end(), trace.begin(), trace.end());
  args.emplace_back("--");
  args.emplace_back(MORVILKA_BINARY);
  args.insert(args.end(), words.begin(), words.end());
  // LeakSanitizer cannot run under ptrace; the other sanitizers still do.
  std::vector<std::pair<std::string, std::string>> env = {{"TMPDIR", tmpdir}, {"ASAN_OPTIONS", "detect_leaks=0"}};
  if (!state_home.empty()) env.emplace_back("XDG_STATE_HOME", state_home);
  return run_program("/usr/bin/strace", args, {.stdin_bytes = "35", .env = env, .working_dir = dir});
}

// The rescue file that the message names is on disk (fsync) before the
// program says so.
TEST(Saving, TheRescueFileIsSyncedBeforeItIsNamed) {
  if (const std::string why = missing(MachineNeed::traced_system_calls); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  ScratchDir tmp;
  const fs::path log = dir.path() / "strace.log";
  const RunResult run = run_traced(dir.path(), log, {"-e", "trace=fsync,fdatasync,write"},
                                   {"--keys=-", "no-such-folder/OUT.DAT"}, tmp.path().string());
  ASSERT_EQ(run.exit_code, 2) << run.err;
  const std::string rescue = rescue_path_from(run.err);
  ASSERT_FALSE(rescue.empty()) << run.err;
  // As strace -y shows a descriptor's file: <PATH>.
  std::string named(1, '<');
  named += fs::canonical(rescue).string();
  named += '>';
  std::istringstream traced(read_whole_file(log.string()));
  bool synced = false;
  bool said_after = false;
  for (std::string line; std::getline(traced, line);) {
    if (line.find("sync(") != std::string::npos && line.find(named) != std::string::npos) synced = true;
    // What the program says goes to standard error, descriptor 2.
    if (synced && line.find("write(2<") != std::string::npos) said_after = true;
  }
  EXPECT_TRUE(synced) << "no fsync of " << rescue << " in\n" << read_whole_file(log.string());
  EXPECT_TRUE(said_after) << read_whole_file(log.string());
}

// A file rewritten in place (it has a second link) whose new bytes cannot be
// written, nor its old ones put back (strace fails every write to it): the
// copy of the old bytes stays where the message says, whatever the spelling
// of the state folder, or of TMPDIR where the state folder cannot be made,
// and holds them.
TEST(Saving, ACopyThatCouldNotBePutBackStaysWhereTheMessageSays) {
  if (const std::string why = missing(MachineNeed::traced_system_calls); !why.empty()) GTEST_SKIP() << why;
  for (const bool in_state_folder : {true, false}) {
    for (const std::string spelling : {"", "/", "//"}) {
      SCOPED_TRACE(std::string(in_state_folder ? "XDG_STATE_HOME" : "TMPDIR") + " ending in [" + spelling + "]");
      ScratchDir dir;
      ScratchDir tmp;
      const std::string out = dir.file("OUT.DAT");
      write_whole_file(out, old_contents);
      fs::create_hard_link(out, dir.path() / "LINK.DAT");
      const std::string place = tmp.path().string() + spelling;
      const RunResult run = run_traced(
          dir.path(), "/dev/null", {"-P", out, "-e", "trace=write,pwrite64", "-e", "inject=write,pwrite64:error=EIO"},
          {"--keys=-", "OUT.DAT", "OUT.DAT"}, in_state_folder ? "/nonexistent" : place,
          in_state_folder ? place : "/dev/null");
      EXPECT_EQ(run.exit_code, 2) << run.err;
      const std::string marker = "its old contents are in ";
      const auto at = run.err.find(marker);
      ASSERT_NE(at, std::string::npos) << run.err;
      const auto end = run.err.find(".dat", at);
      ASSERT_NE(end, std::string::npos) << run.err;
      const std::string backup = run.err.substr(at + marker.size(), end + 4 - at - marker.size());
      EXPECT_EQ(fs::path(backup).parent_path(), in_state_folder ? tmp.path() / "morvilka" : tmp.path()) << run.err;
      EXPECT_EQ(run.err.find("//"), std::string::npos) << run.err;
      EXPECT_EQ(read_whole_file(backup), old_contents) << run.err;
    }
  }
}

TEST(Saving, WhenEvenTheRescueFailsItSaysSo) {
  ScratchDir dir;
  const RunResult run = run_program(MORVILKA_FAULTS_BINARY, {"--keys=-", "OUT.DAT"},
                                    {.stdin_bytes = "1", .env = {{"MORVILKA_FAULT", "write,rescue"}}, .working_dir = dir.path()});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "Error in output file OUT.DAT!\n");
  EXPECT_TRUE(run.err.starts_with("The codes could not be saved anywhere")) << run.err;
  EXPECT_TRUE(list_dir(dir.path()).empty());
}

TEST(Saving, PermissionsAndLinksAreKept) {
  ScratchDir dir;
  write_whole_file(dir.file("real.dat"), old_contents);
  chmod_to(dir.file("real.dat"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real.dat", dir.path() / "link.dat");
  const RunResult run =
      run_program(MORVILKA_BINARY, {"--keys=-", "link.dat", "link.dat"}, {.stdin_bytes = "35", .working_dir = dir.path()});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.dat"));
  EXPECT_EQ(read_whole_file(dir.file("real.dat")), edited_old_contents);
  EXPECT_EQ(fs::status(dir.path() / "real.dat").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"link.dat", "real.dat"}));
}

// A session whose keys come from a pipe that stays open, ended by a signal.
int edit_then_signal(const fs::path& dir, const std::string& keys, int signal_number) {
  return run_with_open_keys(MORVILKA_BINARY, {"--keys=-", "OUT.DAT"}, dir, keys,
                            [&](int pid, const std::function<void()>&) { kill(pid, signal_number); });
}

TEST(Saving, QuitSignalsSaveTheCodesEditedSoFar) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    ScratchDir dir;
    EXPECT_EQ(edit_then_signal(dir.path(), "35", signal_number), 0);
    EXPECT_EQ(read_whole_file(dir.file("OUT.DAT")), edited_codes);
  }
}

TEST(Saving, HostileInputsAreReadSafely) {
  ScratchDir dir;
  {
    std::ofstream sparse(dir.file("sparse.dat"), std::ios::binary);
  }
  fs::resize_file(dir.path() / "sparse.dat", std::uintmax_t{1} << 30);
  std::string junk;
  for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 131 + 7) % 256));
  write_whole_file(dir.file("junk.dat"), junk);
  const struct {
    std::string input;
    std::string message;
  } cases[] = {
      {"/dev/zero", ""},
      {"/dev/urandom", ""},
      {dir.file("sparse.dat"), ""},
      {dir.file("junk.dat"), ""},
      {dir.path().string(), "Error in QEV-position file " + dir.path().string() + "!\n"},
      {std::string(4096, 'x'), "Error in QEV-position file " + std::string(4096, 'x') + "!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 40));
    ScratchDir out_dir;
    const RunResult run = run_program(MORVILKA_BINARY, {"--display=headless", "--", c.input, "OUT.DAT"},
                                      {.working_dir = out_dir.path()});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, c.message);
    const std::string saved = read_whole_file(out_dir.file("OUT.DAT"));
    EXPECT_LE(saved.size(), 190U);
    // Whatever was read is saved so that it reads back the same.
    const RunResult again = run_program(MORVILKA_BINARY, {"--display=headless", "OUT.DAT", "AGAIN.DAT"},
                                        {.working_dir = out_dir.path()});
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_EQ(read_whole_file(out_dir.file("AGAIN.DAT")), saved);
  }
}

}  // namespace
