// make_window_backend, show_desktop_message and ask_on_desktop: load the window module
// (src/window/, the only code that links SDL) when a window or a message box
// is asked for, so that headless runs and --render never load SDL and its
// libraries. The module's two entry points are declared in window_module.h.
#include <memory>
#include <string>
#include <utility>

#include "backend/backend.h"
#include "backend/window_module.h"
#include "os/module.h"

namespace {

using OpenWindowBackend = decltype(&morvilka_open_window_backend);
using ShowMessageBox = decltype(&morvilka_show_message_box);
using AskInMessageBox = decltype(&morvilka_ask_in_message_box);

// The window, with the module that holds its code; the window goes first.
class ModuleBackend final : public Backend {
 public:
  ModuleBackend(std::unique_ptr<os::SharedModule> module, std::unique_ptr<Backend> window)
      : module_(std::move(module)), window_(std::move(window)) {}
  Input next_input(const Frame& frame) override { return window_->next_input(frame); }
  void show_status(const std::string& text) override { window_->show_status(text); }
  [[nodiscard]] bool status_hidden() const override { return window_->status_hidden(); }

 private:
  std::unique_ptr<os::SharedModule> module_;
  std::unique_ptr<Backend> window_;
};

std::unique_ptr<Backend> cannot_open(std::string& reason, const std::string& why) {
  reason = "cannot open a window: " + why;
  return nullptr;
}

// The window module, or nullptr with the reason in `error`.
std::unique_ptr<os::SharedModule> load_window_module(std::string& error) {
  error = "the window module " MORVILKA_WINDOW_MODULE " is not installed; --display=headless runs without it";
  return os::open_program_module(MORVILKA_WINDOW_MODULE, error);
}

}  // namespace

std::unique_ptr<Backend> make_window_backend(const BackendSettings& settings, std::string& reason) {
  std::string why;
  std::unique_ptr<os::SharedModule> module = load_window_module(why);
  if (!module) return cannot_open(reason, why);
  const auto open_window = reinterpret_cast<OpenWindowBackend>(module->symbol("morvilka_open_window_backend"));
  if (open_window == nullptr) return cannot_open(reason, MORVILKA_WINDOW_MODULE " is not a morvilka window module");
  std::unique_ptr<Backend> window;
  open_window(&settings, &window, &why);
  if (!window) return cannot_open(reason, why);
  return std::make_unique<ModuleBackend>(std::move(module), std::move(window));
}

bool show_desktop_message(const std::string& title, const std::string& text, std::string& reason) {
  std::unique_ptr<os::SharedModule> module = load_window_module(reason);
  const auto show = module ? reinterpret_cast<ShowMessageBox>(module->symbol("morvilka_show_message_box")) : nullptr;
  return show != nullptr && show(&title, &text, &reason);
}

bool ask_on_desktop(const DesktopQuestion& question, bool& enter, std::string& reason) {
  std::unique_ptr<os::SharedModule> module = load_window_module(reason);
  const auto ask = module ? reinterpret_cast<AskInMessageBox>(module->symbol("morvilka_ask_in_message_box")) : nullptr;
  return ask != nullptr && ask(&question, &enter, &reason);
}
