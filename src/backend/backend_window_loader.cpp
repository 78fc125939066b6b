// make_window_backend and show_desktop_message: load the window module
// (backend_window.cpp and window_keys.cpp, the only code that links SDL) when
// a window or a message box is asked for, so that headless runs and --render
// never load SDL and its libraries.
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
using ShowMessageBox = bool (*)(const std::string*, const std::string*, std::string*);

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

std::unique_ptr<Backend> cannot_open(const std::string& reason) {
  std::fprintf(stderr, "morvilka: cannot open a window: %s\n", reason.c_str());
  return nullptr;
}

// The window module, or nullptr with the reason in `error`.
std::unique_ptr<os::SharedModule> load_window_module(std::string& error) {
  error = "the window module " MORVILKA_WINDOW_MODULE " is not installed; --display=headless runs without it";
  for (const std::string& candidate : os::program_module_paths(MORVILKA_WINDOW_MODULE)) {
    std::error_code missing;
    if (!std::filesystem::exists(candidate, missing)) continue;
    auto module = std::make_unique<os::SharedModule>(candidate);
    if (module->is_open()) return module;
    error = module->error();
    return nullptr;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<Backend> make_window_backend(const BackendSettings& settings) {
  std::string reason;
  std::unique_ptr<os::SharedModule> module = load_window_module(reason);
  if (!module) return cannot_open(reason);
  const auto open_window = reinterpret_cast<OpenWindowBackend>(module->symbol("morvilka_open_window_backend"));
  if (open_window == nullptr) return cannot_open(MORVILKA_WINDOW_MODULE " is not a morvilka window module");
  std::unique_ptr<Backend> window;
  open_window(&settings, &window, &reason);
  if (!window) return cannot_open(reason);
  return std::make_unique<ModuleBackend>(std::move(module), std::move(window));
}

bool show_desktop_message(const std::string& title, const std::string& text) {
  std::string reason;
  std::unique_ptr<os::SharedModule> module = load_window_module(reason);
  const auto show = module ? reinterpret_cast<ShowMessageBox>(module->symbol("morvilka_show_message_box")) : nullptr;
  if (show == nullptr || !show(&title, &text, &reason)) {
    std::fprintf(stderr, "morvilka: cannot show the message on the desktop either: %s\n", reason.c_str());
    return false;
  }
  return true;
}
