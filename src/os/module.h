// Loading a shared module at run time (the window backend, the one part of
// the program that links SDL, and the PDF writer, the one that links
// librsvg), and finding the folder the program is in.
#pragma once

#include <string>
#include <vector>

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

// Where the program's own module `file_name` may be, in this order: beside
// the program (a build folder), then in the install's folder of modules.
std::vector<std::string> program_module_paths(const std::string& file_name);

}  // namespace os
