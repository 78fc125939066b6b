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
#include <memory>
#include <string>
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

std::unique_ptr<SharedModule> open_program_module(const std::string& file_name, std::string& error) {
  const std::string program_dir = executable_dir();
  if (program_dir.empty()) return nullptr;
  const std::filesystem::path dir(program_dir);
  for (const std::filesystem::path& candidate : {dir / file_name, dir / MORVILKA_MODULE_DIR_FROM_BIN / file_name}) {
    std::error_code missing;
    if (!std::filesystem::exists(candidate, missing)) continue;
    auto module = std::make_unique<SharedModule>(candidate.string());
    if (module->is_open()) return module;
    error = module->error();
    return nullptr;
  }
  return nullptr;
}

}  // namespace os
