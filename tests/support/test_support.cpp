// Test helpers: spawn the built program with pipes for its three streams.
#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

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
    fds.at(static_cast<std::size_t>(i)) = -1;
  }
  void close_both() {
    close_end(0);
    close_end(1);
  }
};

}  // namespace

RunResult run_program(const std::string& binary, const std::vector<std::string>& args,
                      const RunOptions& options) {
  Pipe in;
  Pipe out;
  Pipe err;
  posix_spawn_file_actions_t actions{};
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.fds[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out.fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fds[1], 2);
  for (int fd : {in.fds[0], in.fds[1], out.fds[0], out.fds[1], err.fds[0], err.fds[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  if (!options.working_dir.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.working_dir.c_str());
  }

  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  for (const auto& variable : options.env) {
    const std::string prefix = variable.first + "=";
    std::erase_if(env_strings, [&prefix](const std::string& s) { return s.starts_with(prefix); });
    env_strings.push_back(prefix + variable.second);
  }
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_strings{binary};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawn_error = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) throw std::runtime_error("cannot start " + binary);
  in.close_end(0);
  out.close_end(1);
  err.close_end(1);

  RunResult result;
  std::size_t written = 0;
  if (options.stdin_bytes.empty()) in.close_end(1);
  std::array<char, 65536> buffer{};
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
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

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
    _exit(exit_code);
  }
  close(report[1]);
  ChildOutcome outcome;
  std::array<char, 1024> buffer = {};
  ssize_t count = 0;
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
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string sample_codes_of_every_byte() {
  std::string bytes(190, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 37U + 11U) % 256U);
  return bytes;
}

std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream contents;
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
  std::sort(names.begin(), names.end());
  return names;
}
