// Loading the window module with dlopen, and the program's own folder, where
// a build keeps the module (an installed program finds it under lib/).
#include "os/module.h"

#include <dlfcn.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include <array>
#include <cstdint>
#include <filesystem>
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

}  // namespace os
