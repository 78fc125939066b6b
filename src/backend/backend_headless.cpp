// The headless backend: the screen lives in memory only, and the keys come
// from a script file (each byte one key code) or from standard input. When
// the keys run out, or a quit signal arrives, every key is Esc.
#include <memory>
#include <string>

#include "backend/backend.h"
#include "os/readers.h"
#include "os/signals.h"

namespace {

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(std::unique_ptr<os::KeySource> keys) : keys_(std::move(keys)) {}

  Input next_input(const Frame& /*frame*/) override {
    if (!keys_ || os::quit_requested()) return Input::key(esc_key_code);
    const int code = keys_->next_key();
    if (code < 0) {
      keys_.reset();
      return Input::key(esc_key_code);
    }
    return Input::key(code);
  }

 private:
  std::unique_ptr<os::KeySource> keys_;
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend(const BackendSettings& settings, std::string& reason) {
  std::unique_ptr<os::KeySource> keys;
  if (!settings.keys_path.empty()) {
    keys = std::make_unique<os::KeySource>(settings.keys_path);
    if (!keys->is_open()) {
      reason = "cannot read the keys from " + settings.keys_path +
               ": name a readable key file, or - for standard input";
      return nullptr;
    }
  }
  return std::make_unique<HeadlessBackend>(std::move(keys));
}
