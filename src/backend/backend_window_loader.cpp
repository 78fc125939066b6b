// make_window_backend: loads the window module (backend_window.cpp and
// window_keys.cpp, the only code that links SDL) when a window is asked for,
// so that headless runs and --render never load SDL and its libraries.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend/backend.h"
#include "os/module.h"

namespace {

using OpenWindowBackend = void (*)(const BackendSettings*, std::unique_ptr<Backend>*, std::string*);

// The window, with the module that holds its code; the window goes first.
class ModuleBackend final : public Backend {
 public:
  ModuleBackend(std::unique_ptr<os::SharedModule> module, std::unique_ptr<Backend> window)
      : module_(std::move(module)), window_(std::move(window)) {}
  Input next_input(const Frame& frame) override { return window_->next_input(frame); }

 private:
  std::unique_ptr<os::SharedModule> module_;
  std::unique_ptr<Backend> window_;
};

// Beside the program in a build folder; under lib/ when installed.
std::vector<std::filesystem::path> module_candidates() {
  const std::string program_dir = os::executable_dir();
  if (program_dir.empty()) return {};
  const std::filesystem::path dir(program_dir);
  return {dir / MORVILKA_WINDOW_MODULE, dir / MORVILKA_MODULE_DIR_FROM_BIN / MORVILKA_WINDOW_MODULE};
}

std::unique_ptr<Backend> cannot_open(const std::string& reason) {
  std::printf("morvilka: cannot open a window (%s); --display=headless runs without one\n", reason.c_str());
  std::fflush(stdout);
  return nullptr;
}

}  // namespace

std::unique_ptr<Backend> make_window_backend(const BackendSettings& settings) {
  std::string reason = "the window module " MORVILKA_WINDOW_MODULE " is not installed";
  for (const std::filesystem::path& candidate : module_candidates()) {
    std::error_code missing;
    if (!std::filesystem::exists(candidate, missing)) continue;
    auto module = std::make_unique<os::SharedModule>(candidate.string());
    if (!module->is_open()) return cannot_open(module->error());
    const auto open_window = reinterpret_cast<OpenWindowBackend>(module->symbol("morvilka_open_window_backend"));
    if (open_window == nullptr) return cannot_open(candidate.string() + " is not a morvilka window module");
    std::unique_ptr<Backend> window;
    open_window(&settings, &window, &reason);
    if (!window) return cannot_open(reason);
    return std::make_unique<ModuleBackend>(std::move(module), std::move(window));
  }
  return cannot_open(reason);
}
