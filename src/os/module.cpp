// Loading the program's modules with dlopen, and the program's own folder,
// where a build keeps them (an installed program finds them under lib/).
#include "os/module.h"

#include <dlfcn.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>
#include <system_error>

namespace os {

SharedModule::SharedModule(const std::string& path) {
  // RTLD_NODELETE: the libraries SDL pulls in register exit handlers, which
  // must still be there when the program ends.
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle_ == nullptr) {
    const char* reason = ::dlerror();
    error_ = reason != nullptr ? reason : "cannot load " + path;
  }
}

SharedModule::~SharedModule() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

void* SharedModule::symbol(const char* name) const { return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr; }

std::string executable_dir() {
#if defined(__linux__)
  std::error_code failed;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  return failed ? std::string() : program.parent_path().string();
#elif defined(__APPLE__)
  std::array<char, 4096> path{};
  auto size = static_cast<std::uint32_t>(path.size());
  if (_NSGetExecutablePath(path.data(), &size) != 0) return {};
  std::error_code failed;
  const std::filesystem::path program = std::filesystem::canonical(path.data(), failed);
  return failed ? std::string() : program.parent_path().string();
#else
  return {};
#endif
}

std::vector<std::string> program_module_paths(const std::string& file_name) {
  const std::string program_dir = executable_dir();
  if (program_dir.empty()) return {};
  const std::filesystem::path dir(program_dir);
  return {(dir / file_name).string(), (dir / MORVILKA_MODULE_DIR_FROM_BIN / file_name).string()};
}

}  // namespace os
