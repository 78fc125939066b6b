// Helpers shared by the tests: running the built program, scratch folders and
// whole-file reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Whether the programs of this build run under AddressSanitizer, which
// reserves terabytes of address space: no address-space limit can be tried.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif
inline constexpr const char* kNoLimitUnderAddressSanitizer =
    "AddressSanitizer reserves terabytes of address space: no limit can be tried in this build";

struct RunResult {
  int exit_code = -1;        // the program's exit code, or 128 + signal number
  std::string out;           // everything written to standard output
  std::string err;           // everything written to standard error
};

struct RunOptions {
  std::string stdin_bytes;                                  // fed to standard input, then closed
  std::vector<std::pair<std::string, std::string>> env;     // added to the environment
  std::filesystem::path working_dir;                        // empty: the current one
  // Standard output is a pipe whose reader is gone before the program starts:
  // every write to it fails (EPIPE), and RunResult::out stays empty.
  bool stdout_reader_gone = false;
};

// Runs `binary` with `args` and waits for it to end.
RunResult run_program(const std::string& binary, const std::vector<std::string>& args,
                      const RunOptions& options = {});

struct ChildOutcome {
  int exit_code = -1;
  std::string text;   // what the action reported
};

// Runs `action` in a forked copy of this process: its result becomes the
// child's exit code and `text` what it wrote to its argument. Throws if the
// child did not exit normally.
ChildOutcome run_in_child(const std::function<int(std::string& text)>& action);

// Runs the program at `binary` with `args` in `dir`, its keys from a pipe that
// stays open: writes `keys`, waits until the program has taken them and sleeps
// waiting for more, then calls `meanwhile` with its process id and a function
// that ends the keys. Returns the exit code (128 + signal number). Standard
// output and error go to `output_path` unless it is empty; `env` is added.
int run_with_open_keys(const std::string& binary, const std::vector<std::string>& args,
                       const std::filesystem::path& dir, const std::string& keys,
                       const std::function<void(int pid, const std::function<void()>& end_keys)>& meanwhile,
                       const std::string& output_path = "",
                       const std::vector<std::pair<std::string, std::string>>& env = {});

// A fresh folder under the system's temporary directory, removed with its contents at the end.
class ScratchDir {
 public:
  ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// What some tests need of the machine beyond the build. A test that needs
// what this machine lacks is skipped with the reason, never failed for it:
//   if (const std::string why = missing(MachineNeed::root); !why.empty()) GTEST_SKIP() << why;
enum class MachineNeed : std::uint8_t {
  nothing,
  root,                  // permission bits, chown, other users' files
  second_user,           // users made by test_user, run_as
  private_mounts,        // unshare -m with tmpfs mounts in it
  append_only_folders,   // chattr +a on the scratch folders' file system
  traced_system_calls,   // strace, allowed to trace the program (to watch or fail its calls)
};
// Why this machine cannot give `need`, or "" when it can (tried once a run).
std::string missing(MachineNeed need);
// Why the tool at `path` cannot be run, naming the Debian `package`, or "".
std::string missing_tool(const std::string& path, const std::string& package);

// A user of this system made for the tests (useradd), with its own group and,
// if `extra_group` is not empty, also in that group (groupadd). Made once and
// kept. Throws when it cannot be made: the tests that need one need root.
struct TestUser {
  std::string name;
  unsigned uid = 0;
  unsigned gid = 0;
};
TestUser test_user(const std::string& name, const std::string& extra_group = "");
// The group id of a group made by test_user.
unsigned test_group(const std::string& name);
// `binary` with `args` as run by `user` (setpriv, with the user's groups).
std::pair<std::string, std::vector<std::string>> run_as(const TestUser& user, const std::string& binary,
                                                        const std::vector<std::string>& args);

// A command line the program refuses: exit code 255, these texts on
// standard output and standard error, and no file written.
struct CommandLineCase {
  std::vector<std::string> args;
  std::string out;
  std::string err;
};
// Runs each case in a folder of its own and checks it as above.
void expect_refused_command_lines(const std::string& binary, const std::vector<CommandLineCase>& cases);

// The rescue file that the program's report in `out` names, or "".
std::string rescue_path_from(const std::string& out);

// The parts of `text` between the separators (a last empty part dropped).
std::vector<std::string> split(const std::string& text, char separator);
// `pattern` repeated, cut to `length` characters.
std::string cycled(const std::string& pattern, std::size_t length);

// 190 codes with every kind of byte a position file may hold, NUL and 0xff included.
std::string sample_codes_of_every_byte();

std::string read_whole_file(const std::string& path);
void write_whole_file(const std::string& path, const std::string& bytes);
// Files in `dir` (names only), sorted.
std::vector<std::string> list_dir(const std::filesystem::path& dir);
