// The buffered reader behind the input file and the key script. Start at
// BufferedReader::refill: the one place where either of them reads. A read
// error ends the input as the end of file does, but is kept, so that the
// caller can tell a short file from a failed one.
#include "os/readers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include "os/signals.h"

namespace os {

namespace {

// A descriptor for reading `path`, or -1 with errno set; a directory counts
// as a failed open (EISDIR).
int open_for_reading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (fd >= 0 && (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode))) {
    const int reason = S_ISDIR(status.st_mode) ? EISDIR : errno;
    ::close(fd);
    errno = reason;
    return -1;
  }
  return fd;
}

}  // namespace

BufferedReader::~BufferedReader() { close_for_good(); }

void BufferedReader::close_for_good() {
  if (owns_fd_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
  owns_fd_ = false;
}

int BufferedReader::next_byte() {
  if (next_ == buffered_ && !refill()) return -1;
  return buffer_.at(next_++);
}

bool BufferedReader::refill() {
  for (;;) {
    if (fd_ < 0) return false;
    if (waiting_ == Waiting::for_input_or_quit && !wait_for_input(fd_)) return false;
    const ssize_t count = ::read(fd_, buffer_.data(), buffer_.size());
    // A signal: try again; a quit signal is seen by wait_for_input.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      if (count < 0) error_number_ = errno;
      close_for_good();
      return false;
    }
    buffered_ = static_cast<std::size_t>(count);
    next_ = 0;
    return true;
  }
}

ByteReader::ByteReader(const std::string& path) : BufferedReader(open_for_reading(path), true, Waiting::none) {
  if (!is_open()) set_open_error(errno);
}

std::string reason_of(int error_number) { return std::generic_category().message(error_number); }

KeySource::KeySource(const std::string& path)
    : BufferedReader(path == "-" ? STDIN_FILENO : open_for_reading(path), path != "-", Waiting::for_input_or_quit) {}

bool read_whole_file(const std::string& path, std::string& bytes, std::string& error, std::size_t most_bytes) {
  const int fd = open_for_reading(path);
  if (fd < 0) {
    error = reason_of(errno);
    return false;
  }
  bytes.clear();
  std::array<char, 65536> chunk = {};
  int read_error = 0;
  while (bytes.size() < most_bytes) {
    const std::size_t wanted = std::min(chunk.size(), most_bytes - bytes.size());
    const ssize_t count = ::read(fd, chunk.data(), wanted);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) read_error = errno;
    if (count <= 0) break;
    bytes.append(chunk.data(), static_cast<std::size_t>(count));
  }
  ::close(fd);
  if (read_error == 0) return true;
  error = reason_of(read_error);
  return false;
}

}  // namespace os
