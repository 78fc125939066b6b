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
  // The errno of a failed open or of the read that failed; 0 when neither failed.
  [[nodiscard]] int error_number() const { return error_number_; }

 protected:
  void set_open_error(int error_number) { error_number_ = error_number; }

 private:
  bool refill();
  void close_for_good();

  int fd_ = -1;
  bool owns_fd_ = false;
  Waiting waiting_ = Waiting::none;
  int error_number_ = 0;
  std::size_t buffered_ = 0;
  std::size_t next_ = 0;
  std::array<unsigned char, 4096> buffer_ = {};
};

// A file opened for reading raw bytes. Directories and unreadable names fail
// to open (error_number says why: EISDIR for a directory).
class ByteReader : public BufferedReader {
 public:
  explicit ByteReader(const std::string& path);
};

// The text of an errno value, as "No such file or directory".
std::string reason_of(int error_number);

// Every byte of the file `path`, but no more than `most_bytes` of them, so
// that an endless device or a huge file cannot take all memory; false, with
// the reason in `error`, when it cannot be opened or a read fails.
bool read_whole_file(const std::string& path, std::string& bytes, std::string& error,
                     std::size_t most_bytes = static_cast<std::size_t>(-1));

// Key codes for the headless backend: the bytes of a file, or of standard
// input for "-". Waiting for the next byte is cut short by a quit signal.
class KeySource : public BufferedReader {
 public:
  explicit KeySource(const std::string& path);
  // Next byte 0..255; -1 at end of input, after a read error or a quit signal.
  int next_key() { return next_byte(); }
};

}  // namespace os
