// Test helpers: spawn the built program with pipes for its three streams.
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

// Runs programs and forked actions as child processes for the tests and hands back what they wrote
// and how they ended. It also probes what the machine can do, makes users and groups, and supplies
// scratch folders and file helpers. run_program is the base: the probes behind missing, the user
// and group tools and the refused command line checks all go through it. run_with_open_keys forks
// for itself, because its caller has to act while the child still waits for keys. A static object
// redirects XDG_STATE_HOME at start-up, and children inherit that setting from the environment.
extern char** environ;

namespace {

// Owns both ends of a pipe, [0] for reading and [1] for writing; -1 marks an end that is closed.
// Copying is deleted because two owners would close the same descriptor number twice, and by then
// the number may belong to another file.
struct Pipe {
  std::array<int, 2> fds = {-1, -1};
  Pipe() {
    if (pipe(fds.data()) != 0) throw std::runtime_error("pipe failed");
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() { close_both(); }
  void close_end(int i) {
    if (fds.at(static_cast<std::size_t>(i)) >= 0) ::close(fds.at(static_cast<std::size_t>(i)));
    // The -1 makes a second call harmless, so the destructor can run after ends were closed one by
    // one. The poll loop in run_program also reads it as "this stream is finished".
    fds.at(static_cast<std::size_t>(i)) = -1;
  }
  void close_both() {
    close_end(0);
    close_end(1);
  }
};

}  // namespace

// Starts `binary`, feeds it the input bytes, collects both outputs and waits for its end. There is
// no time limit, so a child that hangs hangs the test. Throws when a pipe or the start fails; a
// program that starts and then fails is reported through exit_code.
RunResult run_program(const std::string& binary, const std::vector<std::string>& args,
                      const RunOptions& options) {
  Pipe in;
  Pipe out;
  Pipe err;
  // Closed before the start, so that no write of the program can ever reach a reader.
  if (options.stdout_reader_gone) out.close_end(0);
  posix_spawn_file_actions_t actions{};
  posix_spawn_file_actions_init(&actions);
  // The child carries out these actions in the order they are added: first the pipe ends become
  // descriptors 0, 1 and 2, then the originals are closed. A child that kept its copy of in.fds[1]
  // would hold its own input open and never see the end of it.
  posix_spawn_file_actions_adddup2(&actions, in.fds[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out.fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fds[1], 2);
  for (int fd : {in.fds[0], in.fds[1], out.fds[0], out.fds[1], err.fds[0], err.fds[1]}) {
    if (fd >= 0) posix_spawn_file_actions_addclose(&actions, fd);
  }
  if (!options.working_dir.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.working_dir.c_str());
  }

  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  for (const auto& variable : options.env) {
    const std::string prefix = variable.first + "=";
    // The old entry is removed, not just followed by a new one, since a lookup usually stops at
    // the first match. The "=" in the prefix keeps longer names: setting HOME drops "HOME=/root"
    // but leaves "HOMEPAGE=x".
    std::erase_if(env_strings, [&prefix](const std::string& s) { return s.starts_with(prefix); });
    env_strings.push_back(prefix + variable.second);
  }
  std::vector<char*> envp;
  // These pointers lead into the strings of env_strings, so that vector must not change or go away
  // before posix_spawn has returned. The same holds for argv and argv_strings.
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_strings{binary};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  // A program that ends before it has read its input (one the system could
  // not even load) must fail its run, not end the tests with SIGPIPE. The
  // program itself starts with SIGPIPE as usual.
  static const bool sigpipe_ignored = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
  static_cast<void>(sigpipe_ignored);
  posix_spawnattr_t attributes{};
  posix_spawnattr_init(&attributes);
  sigset_t default_signals{};
  sigemptyset(&default_signals);
  sigaddset(&default_signals, SIGPIPE);
  // An ignored signal stays ignored across exec, so the SIG_IGN set above would pass to the child.
  // This list puts SIGPIPE back to its default there, while the test process goes on ignoring it.
  posix_spawnattr_setsigdefault(&attributes, &default_signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int spawn_error = posix_spawn(&pid, binary.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) throw std::runtime_error("cannot start " + binary);
  // The parent gives up its copies of the child's ends. While it held a write end of out or err,
  // reading them would never reach the end and the loop below would not finish.
  in.close_end(0);
  out.close_end(1);
  err.close_end(1);

  RunResult result;
  std::size_t written = 0;
  if (options.stdin_bytes.empty()) in.close_end(1);
  std::array<char, 65536> buffer{};
  // Both outputs are polled together: reading one to its end first could wait forever on a child
  // that is stuck writing to the other, full pipe. The loop ends when both are closed, whether or
  // not all the input was taken.
  while (out.fds[0] >= 0 || err.fds[0] >= 0) {
    std::vector<pollfd> fds;
    if (out.fds[0] >= 0) fds.push_back({out.fds[0], POLLIN, 0});
    if (err.fds[0] >= 0) fds.push_back({err.fds[0], POLLIN, 0});
    if (in.fds[1] >= 0) fds.push_back({in.fds[1], POLLOUT, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (const pollfd& p : fds) {
      // Any event counts, not just the one asked for. A hang-up makes read return 0 and a vanished
      // reader makes write fail; either way the end is closed and drops out of the next poll.
      if (p.revents == 0) continue;
      if (p.fd == in.fds[1]) {
        const ssize_t n = ::write(p.fd, options.stdin_bytes.data() + written,
                                  options.stdin_bytes.size() - written);
        if (n <= 0) {
          in.close_end(1);
        } else {
          written += static_cast<std::size_t>(n);
          if (written == options.stdin_bytes.size()) in.close_end(1);
        }
        continue;
      }
      const ssize_t n = ::read(p.fd, buffer.data(), buffer.size());
      std::string& sink = (p.fd == out.fds[0]) ? result.out : result.err;
      if (n <= 0) {
        (p.fd == out.fds[0]) ? out.close_end(0) : err.close_end(0);
      } else {
        sink.append(buffer.data(), static_cast<std::size_t>(n));
      }
    }
  }
  in.close_end(1);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An ordinary end gives the program's own code, such as 4; death by a signal gives 128 plus its
  // number, as shells do, so SIGKILL (9) becomes 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Runs `action` in a forked copy of the test process, so whatever it changes in memory is gone
// afterwards. Its text has to come back through a pipe for the same reason, and its return value
// comes back as the exit code, of which the low 8 bits survive.
ChildOutcome run_in_child(const std::function<int(std::string& text)>& action) {
  std::array<int, 2> report = {-1, -1};
  if (pipe(report.data()) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    close(report[0]);
    std::string text;
    const int exit_code = action(text);
    [[maybe_unused]] const ssize_t written = write(report[1], text.data(), text.size());
    // _exit skips the exit handlers and static destructors. With a plain exit the child would run
    // the clean-up that belongs to the parent, such as removing the shared state folder.
    _exit(exit_code);
  }
  close(report[1]);
  ChildOutcome outcome;
  std::array<char, 1024> buffer = {};
  ssize_t count = 0;
  // Reading to the end comes before waitpid: a child whose text is larger than the pipe can hold
  // would otherwise block in write and never exit.
  while ((count = read(report[0], buffer.data(), buffer.size())) > 0) {
    outcome.text.append(buffer.data(), static_cast<std::size_t>(count));
  }
  close(report[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) throw std::runtime_error("the child process crashed: " + outcome.text);
  outcome.exit_code = WEXITSTATUS(status);
  return outcome;
}

namespace {

// Runs a user or group tool until `made` holds: tests running in parallel may
// hold the lock on /etc/passwd for a moment.
void make_until(const std::vector<std::string>& command, const std::function<bool()>& made) {
  // `made` is asked before the first run, so something that exists already costs no command. The
  // tool's exit code is not looked at; `made` alone decides. With 100 tries and 50 ms between
  // them, it gives up after 5 seconds or more.
  for (int attempt = 0; attempt < 100 && !made(); ++attempt) {
    run_program(command.front(), {command.begin() + 1, command.end()});
    if (!made()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!made()) throw std::runtime_error(command.back() + " could not be made (run the tests as root)");
}

}  // namespace

namespace {

// Why `need` cannot be had, found by trying it.
std::string try_need(MachineNeed need) {
  // Any exit code but 0 counts as "cannot", including a tool that is not installed. In try_need an
  // empty string means the need is met; other results are the reason to show.
  const auto runs = [](const std::string& script) { return run_program("/bin/sh", {"-c", script}).exit_code == 0; };
  switch (need) {
    case MachineNeed::nothing:
      return "";
    case MachineNeed::root:
      return geteuid() == 0 ? "" : "needs root (permission bits, owners); run the tests as root";
    case MachineNeed::second_user:
      if (geteuid() != 0) return "needs root to make a second user; run the tests as root";
      return runs("test -x /usr/sbin/useradd && test -x /usr/sbin/groupadd && test -x /usr/bin/setpriv")
                 ? ""
                 : "needs a second user: useradd, groupadd (passwd) and setpriv (util-linux) are missing";
    case MachineNeed::private_mounts:
      // The mount lives in the namespace of the inner shell and vanishes with it, so the outer
      // shell can remove the folder. The result is kept in s, because rmdir would overwrite it.
      return runs("d=$(mktemp -d) && unshare -m sh -c \"mount -t tmpfs -o size=4k none $d\"; s=$?; rmdir \"$d\"; "
                  "exit $s")
                 ? ""
                 : "needs a private mount namespace (unshare -m, and a tmpfs mounted in it), which this machine "
                   "refuses";
    case MachineNeed::append_only_folders: {
      const ScratchDir dir;
      // The attribute is taken off again because an append-only folder cannot be deleted, and
      // ScratchDir has to remove the probe.
      return runs("cd '" + dir.path().string() + "' && mkdir probe && chattr +a probe && chattr -a probe")
                 ? ""
                 : "needs append-only folders (chattr +a), which the file system of " +
                       std::filesystem::temp_directory_path().string() + " or this user cannot make";
    }
    case MachineNeed::traced_system_calls:
      if (access("/usr/bin/strace", X_OK) != 0) return "needs strace to watch or fail system calls: apt-get install strace";
      return runs("/usr/bin/strace -o /dev/null true") ? "" : "needs strace, which this machine does not let trace";
  }
  return "";
}

}  // namespace

// Each need is probed once per process and the answer kept, good or bad. The lock is held during
// the probe, so a second thread waits for the answer instead of probing too. The right side of the
// assignment runs first, so a probe that throws leaves no entry behind.
std::string missing(MachineNeed need) {
  static std::mutex guard;
  static std::map<MachineNeed, std::string> found;
  const std::lock_guard lock(guard);
  const auto known = found.find(need);
  if (known != found.end()) return known->second;
  return found[need] = try_need(need);
}

std::string missing_tool(const std::string& path, const std::string& package) {
  return access(path.c_str(), X_OK) == 0 ? "" : path + " is missing: apt-get install " + package;
}

unsigned test_group(const std::string& name) {
  make_until({"/usr/sbin/groupadd", "-f", name}, [&] { return getgrnam(name.c_str()) != nullptr; });
  return getgrnam(name.c_str())->gr_gid;
}

// A user that exists already is taken as it is, since make_until then skips useradd. That is why
// membership of extra_group is checked afterwards and not assumed. The group must be made first,
// as useradd -G refuses an unknown one.
TestUser test_user(const std::string& name, const std::string& extra_group) {
  if (!extra_group.empty()) test_group(extra_group);
  std::vector<std::string> command = {"/usr/sbin/useradd", "-M", "-U", "-s", "/usr/sbin/nologin"};
  if (!extra_group.empty()) command.insert(command.end(), {"-G", extra_group});
  command.push_back(name);
  make_until(command, [&] { return getpwnam(name.c_str()) != nullptr; });
  const passwd* entry = getpwnam(name.c_str());
  TestUser user{name, entry->pw_uid, entry->pw_gid};
  if (!extra_group.empty()) {
    const unsigned extra = test_group(extra_group);
    int count = 0;
    // This first call has no room for results and just sets count to the number of groups; the
    // second one fills the list.
    getgrouplist(name.c_str(), user.gid, nullptr, &count);
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    getgrouplist(name.c_str(), user.gid, groups.data(), &count);
    if (std::find(groups.begin(), groups.end(), extra) == groups.end()) {
      throw std::runtime_error(name + " is not in " + extra_group);
    }
  }
  return user;
}

// Starts nothing: it returns the program and arguments to pass to run_program. --init-groups loads
// the user's extra groups from the system's database, and "--" keeps setpriv from taking the
// program's own options as its own.
std::pair<std::string, std::vector<std::string>> run_as(const TestUser& user, const std::string& binary,
                                                        const std::vector<std::string>& args) {
  std::vector<std::string> wrapped = {"--reuid=" + std::to_string(user.uid), "--regid=" + std::to_string(user.gid),
                                      "--init-groups", "--", binary};
  wrapped.insert(wrapped.end(), args.begin(), args.end());
  return {"/usr/bin/setpriv", wrapped};
}

namespace {

// Returns once the process `child` has read everything written to the pipe
// `keys_fd` and sleeps waiting for more (or after 20 s).
void wait_until_keys_taken(int child, int keys_fd) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    int unread = 0;
    ioctl(keys_fd, FIONREAD, &unread);
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string pid_field;
    std::string name_field;
    std::string state;
    stat >> pid_field >> name_field >> state;
    // Both conditions are needed: an empty pipe alone may mean the child is still working on the
    // last keys, and sleep alone may come before it has read them. The state is the third field of
    // the stat file, which holds for a program name without spaces.
    if (unread == 0 && state == "S") return;
    if (std::chrono::steady_clock::now() > give_up) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

// Starts the program with `keys` written but its input left open, so it sits waiting while
// `meanwhile` acts on it. `dir` is entered before the exec, so a relative `binary` is looked up
// from there. With an output_path, both outputs go to that file.
int run_with_open_keys(const std::string& binary, const std::vector<std::string>& args,
                       const std::filesystem::path& dir, const std::string& keys,
                       const std::function<void(int pid, const std::function<void()>& end_keys)>& meanwhile,
                       const std::string& output_path, const std::vector<std::pair<std::string, std::string>>& env) {
  std::array<int, 2> to_child = {-1, -1};
  if (pipe(to_child.data()) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argv_strings{binary};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : argv_strings) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(to_child[0], 0);
    close(to_child[0]);
    close(to_child[1]);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (!output_path.empty() &&
        (freopen(output_path.c_str(), "w", stdout) == nullptr || dup2(STDOUT_FILENO, STDERR_FILENO) < 0)) {
      // 126 stands for a failed set-up and 127 for a failed exec, as in shells, so the caller can
      // tell them from the program's own codes.
      _exit(126);
    }
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(to_child[0]);
  if (write(to_child[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    throw std::runtime_error("cannot write the keys");
  }
  wait_until_keys_taken(child, to_child[1]);
  const auto end_keys = [&] {
    if (to_child[1] >= 0) close(to_child[1]);
    to_child[1] = -1;
  };
  meanwhile(child, end_keys);
  int status = 0;
  // The input may still be open here, so `meanwhile` has to bring the child to its end, by calling
  // end_keys or with a signal for instance. The end_keys after the wait merely closes what is
  // left.
  waitpid(child, &status, 0);
  end_keys();
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ScratchDir::ScratchDir() {
  std::random_device seed;
  std::mt19937_64 generator(seed());
  path_ = std::filesystem::temp_directory_path() / ("morvilka-test-" + std::to_string(generator()));
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Make read-only folders made by a test removable again.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    // A folder gets its owner bits when it is reached, before the iterator steps into it, so
    // read-only folders inside one another are opened in time.
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string rescue_path_from(const std::string& out) {
  const std::string marker = "The codes were saved to ";
  const auto at = out.find(marker);
  if (at == std::string::npos) return "";
  const auto start = at + marker.size();
  // From "The codes were saved to /tmp/a.dat instead", start is 24 and the result "/tmp/a.dat".
  // Without " instead" the rest of the text is returned.
  return out.substr(start, out.find(" instead", start) - start);
}

// A refused command line must exit with 255, print exactly the expected texts and leave its folder
// empty. Each case gets a fresh folder, so files from one cannot show up in the next.
void expect_refused_command_lines(const std::string& binary, const std::vector<CommandLineCase>& cases) {
  for (const CommandLineCase& c : cases) {
    std::string command_line;
    for (const std::string& arg : c.args) command_line += arg + " ";
    SCOPED_TRACE(command_line);
    const ScratchDir dir;
    RunOptions in_dir;
    in_dir.working_dir = dir.path();
    const RunResult run = run_program(binary, c.args, in_dir);
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(list_dir(dir.path()).empty());
  }
}

// Empty parts in the middle are kept, an empty last one is not: "a,,b," gives "a", "" and "b", and
// an empty text gives no parts.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, separator)) parts.push_back(part);
  return parts;
}

// cycled("abc", 7) gives "abcabca". The pattern must not be empty unless length is 0, because its
// size is the divisor.
std::string cycled(const std::string& pattern, std::size_t length) {
  std::string text;
  while (text.size() < length) text += pattern[text.size() % pattern.size()];
  return text;
}

std::string sample_codes_of_every_byte() {
  std::string bytes(190, '\0');
  // 37 is odd and so shares no factor with 256, which makes all 190 bytes different: 11, 48, 85
  // and so on, with the eighth wrapping from 270 to 14.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 37U + 11U) % 256U);
  return bytes;
}

std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream contents;
  // For an empty file this sets the fail state of `contents`, not of `in`; the state is not
  // checked, so the result is simply an empty string.
  contents << in.rdbuf();
  return contents.str();
}

void write_whole_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> list_dir(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator promises no order, so the names are sorted to let tests compare them with
  // a fixed list. Folders are listed by name but not entered.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// The programs the tests run, and the saves the unit tests make, put their
// rescue files in a state folder of this test process, never in the home of
// whoever runs the tests. A test that checks where they go names its own.
struct StateHomeForTests {
  ScratchDir dir;
  StateHomeForTests() { setenv("XDG_STATE_HOME", dir.path().c_str(), 1); }
};
// Built at start-up, before the tests run, so the environment that run_program copies already
// holds the setting; an XDG_STATE_HOME in its options replaces it. The folder is removed when the
// test process exits normally.
const StateHomeForTests state_home_for_tests;

}  // namespace
