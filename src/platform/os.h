// The operating-system calls the program needs, all in os.cpp: files, the
// terminal, signals and waiting for input. Nothing else includes OS headers.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace os {

// A file opened for reading raw bytes. Directories and unreadable names fail to open.
class ByteReader {
 public:
  explicit ByteReader(const std::string& path);
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;
  ByteReader(ByteReader&&) = delete;
  ByteReader& operator=(ByteReader&&) = delete;
  ~ByteReader();
  [[nodiscard]] bool is_open() const { return fd_ >= 0; }
  // Next byte 0..255, or -1 at end of file; a read error counts as end of
  // file for this call and every later one.
  int next_byte();

 private:
  int fd_ = -1;
  bool at_end_ = false;
  std::size_t buffered_ = 0;
  std::size_t next_ = 0;
  std::array<unsigned char, 4096> buffer_ = {};
};

// Key codes for the headless backend: the bytes of a file, or of standard
// input for "-". Waiting for the next byte is cut short by a quit signal.
class KeySource {
 public:
  explicit KeySource(const std::string& path);
  KeySource(const KeySource&) = delete;
  KeySource& operator=(const KeySource&) = delete;
  KeySource(KeySource&&) = delete;
  KeySource& operator=(KeySource&&) = delete;
  ~KeySource();
  [[nodiscard]] bool is_open() const { return fd_ >= 0; }
  // Next byte 0..255; -1 at end of input, after a read error or a quit signal.
  int next_key();

 private:
  int fd_ = -1;
  bool owns_fd_ = false;
  std::size_t buffered_ = 0;
  std::size_t next_ = 0;
  std::array<unsigned char, 4096> buffer_ = {};
};

// Replaces the contents of `path` with `bytes` so that a failure at any step
// leaves an existing file exactly as it was (temporary file, fsync, rename;
// see os.cpp for links, devices, and the unwritable folder where the file is
// rewritten in place and a failure may damage it). Returns false on any
// failure, with a reason in `error`.
bool replace_file(const std::string& path, std::string_view bytes, std::string& error);

// Writes `bytes` to a new file in the system's temporary directory whose name
// begins with `stem`; returns its path, or an empty string if that failed.
std::string write_rescue_file(std::string_view stem, std::string_view bytes);

// A shared module loaded at run time and kept loaded until the program
// ends (the window backend, the one part of the program that links SDL).
class SharedModule {
 public:
  explicit SharedModule(const std::string& path);
  SharedModule(const SharedModule&) = delete;
  SharedModule& operator=(const SharedModule&) = delete;
  SharedModule(SharedModule&&) = delete;
  SharedModule& operator=(SharedModule&&) = delete;
  ~SharedModule();
  [[nodiscard]] bool is_open() const { return handle_ != nullptr; }
  [[nodiscard]] const std::string& error() const { return error_; }
  // Address of the C-linkage symbol `name`, or nullptr.
  [[nodiscard]] void* symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// The folder that holds the running program, or an empty string if unknown.
std::string executable_dir();

bool stdout_is_terminal();

// Signals that end the editing like Esc (SIGINT, SIGTERM, SIGHUP). After
// install_quit_signals, a signal sets the flag and makes quit_wake_fd readable.
void install_quit_signals();
bool quit_requested();
int quit_wake_fd();

// Blocks until `fd` has input or a quit signal arrived; true when `fd` is readable.
bool wait_for_input(int fd);

}  // namespace os

// Fault injection point. The program links a version that never fails; the
// fault tests link one that fails the named step (tests/support/fault_seam_env.cpp).
// Steps: "pos", "rec", "record" (with the record number), and the save steps
// "tempfile", "write", "fsync", "close", "rename", "rescue".
bool fault_injected(std::string_view step, int index = -1);
