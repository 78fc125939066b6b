// Quit signals (SIGINT, SIGTERM, SIGHUP) and waiting for input. A signal sets
// a flag and writes a byte to a pipe of our own, so a wait on any descriptor
// (the key script, the X connection) can watch that pipe too and end at once.
#include "os/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace {

// What the signal handler touches; a handler can reach nothing else.
volatile std::sig_atomic_t quit_flag = 0;
int wake_read_fd = -1;
int wake_write_fd = -1;

void on_quit_signal(int /*signal*/) {
  quit_flag = 1;
  if (wake_write_fd >= 0) {
    const int saved_errno = errno;
    const char byte = 'q';
    // A full pipe already holds a wake-up, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(wake_write_fd, &byte, 1);
    errno = saved_errno;
  }
}

}  // namespace

namespace os {

void install_quit_signals() {
  if (wake_read_fd < 0) {
    // pipe2 would set both flags at once but is missing on macOS; no child
    // process exists yet that could inherit the ends in between.
    std::array<int, 2> ends = {-1, -1};
    if (::pipe(ends.data()) == 0) {
      for (const int end : ends) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
      }
      wake_read_fd = ends[0];
      wake_write_fd = ends[1];
    }
  }
  struct sigaction action {};
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read or poll returns with EINTR
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
}

bool quit_requested() { return quit_flag != 0; }

int quit_wake_fd() { return wake_read_fd; }

bool wait_for_input(int fd) {
  while (!quit_requested()) {
    // poll ignores the wake entry while its descriptor is -1 (no signals installed).
    std::array<pollfd, 2> watched = {pollfd{fd, POLLIN, 0}, pollfd{wake_read_fd, POLLIN, 0}};
    if (::poll(watched.data(), static_cast<nfds_t>(watched.size()), -1) < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return true;  // the caller's read reports what is wrong with fd
    }
    if (quit_requested()) return false;
    // Hang-up and errors count as readable, so that the caller's read sees the end.
    if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
  }
  return false;
}

}  // namespace os
