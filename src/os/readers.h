// Reading the input file and the headless backend's keys. Both are bytes of a
// descriptor read through one buffer (BufferedReader); they differ in how a
// read waits and in where the bytes come from. Also: a whole file at once,
// and why a file cannot be opened.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace os {

class BufferedReader {
 public:
  enum class Waiting {
    none,                // read at once, as from a file
    for_input_or_quit,   // block until input arrives, cut short by a quit signal
  };
  BufferedReader(int fd, bool owns_fd, Waiting waiting) : fd_(fd), owns_fd_(owns_fd), waiting_(waiting) {}
  BufferedReader(const BufferedReader&) = delete;
  BufferedReader& operator=(const BufferedReader&) = delete;
  BufferedReader(BufferedReader&&) = delete;
  BufferedReader& operator=(BufferedReader&&) = delete;
  ~BufferedReader();

  [[nodiscard]] bool is_open() const { return fd_ >= 0; }
  // Next byte 0..255, or -1. At the end of the input or after a read error
  // every later call returns -1 too; a quit signal ends only this wait.
  int next_byte();

 private:
  bool refill();
  void close_for_good();

  int fd_ = -1;
  bool owns_fd_ = false;
  Waiting waiting_ = Waiting::none;
  std::size_t buffered_ = 0;
  std::size_t next_ = 0;
  std::array<unsigned char, 4096> buffer_ = {};
};

// A file opened for reading raw bytes. Directories and unreadable names fail to open.
class ByteReader : public BufferedReader {
 public:
  explicit ByteReader(const std::string& path);
};

// Why ByteReader cannot open `path`, in the system's words ("Is a directory"
// for a folder); empty when it can.
std::string open_failure_reason(const std::string& path);

// Every byte of the file `path`; false, with the reason in `error`, when it
// cannot be opened or a read fails.
bool read_whole_file(const std::string& path, std::string& bytes, std::string& error);

// Key codes for the headless backend: the bytes of a file, or of standard
// input for "-". Waiting for the next byte is cut short by a quit signal.
class KeySource : public BufferedReader {
 public:
  explicit KeySource(const std::string& path);
  // Next byte 0..255; -1 at end of input, after a read error or a quit signal.
  int next_key() { return next_byte(); }
};

}  // namespace os
