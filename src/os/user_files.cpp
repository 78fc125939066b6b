// The documents folder and new files in it (user_files.h), through POSIX.
#include "os/user_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "os/readers.h"

namespace os {

namespace {

bool is_folder(const std::string& path) {
  struct stat status {};
  return !path.empty() && path.front() == '/' && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The first line that the program `name`, found in PATH, writes to its
// standard output when run with the one argument `argument`, without its
// newline; empty when it cannot be run. What it says on standard error,
// should it be missing or fail, is no message of ours.
std::string first_line_of(const char* name, const char* argument) {
  std::array<int, 2> pipe_fds{};
  if (::pipe2(pipe_fds.data(), O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions{};
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::array<char*, 3> argv = {const_cast<char*>(name), const_cast<char*>(argument), nullptr};
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, name, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  std::string output;
  if (spawned == 0) {
    std::array<char, 512> piece{};
    for (;;) {
      const ssize_t got = ::read(pipe_fds[0], piece.data(), piece.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      output.append(piece.data(), static_cast<std::size_t>(got));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(pipe_fds[0]);
  return output.substr(0, output.find('\n'));
}

}  // namespace

std::string documents_folder() {
  // It prints the home folder where no documents folder is set.
  std::string documents = first_line_of("xdg-user-dir", "DOCUMENTS");
  if (is_folder(documents)) return documents;
  const char* home = std::getenv("HOME");
  if (home != nullptr && is_folder(home)) return home;
  return {};
}

NewFileResult create_new_file(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return NewFileResult::exists;
    error = "cannot create " + path + ": " + reason_of(errno);
    return NewFileResult::failed;
  }
  // Nothing was written, so nothing can be lost on closing.
  static_cast<void>(::close(fd));
  return NewFileResult::created;
}

void remove_if_empty(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0) {
    static_cast<void>(::unlink(path.c_str()));
  }
}

}  // namespace os
