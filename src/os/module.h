// Loading a shared module at run time (the window backend, the one part of
// the program that links SDL, and the PDF writer, the one that links
// librsvg), and finding the folder the program is in.
#pragma once

#include <memory>
#include <string>

namespace os {

// A module kept loaded until the program ends.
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

// The program's own module `file_name`, opened from the first place that
// has it: beside the program (a build folder), then the install's folder
// of modules; nullptr when none has it (`error` left as it was) or
// when it cannot be opened (`error` says why).
std::unique_ptr<SharedModule> open_program_module(const std::string& file_name, std::string& error);

}  // namespace os
