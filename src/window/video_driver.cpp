// The display and the video driver from the environment (video_driver.h).
// Start at choose_video_driver.
#include "window/video_driver.h"

#include <SDL.h>

#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <string_view>

namespace {

// The value of the environment variable `name`, or nullptr when it is unset or empty.
const char* environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

std::string described(const char* name) {
  const char* value = environment(name);
  return value == nullptr ? std::string(name) + " is unset" : std::string(name) + "=" + value;
}

// The screen number of an X display name: 1 for ":0.1", 0 when it names none.
int x_screen_number(std::string_view display) {
  const std::size_t colon = display.rfind(':');
  const std::size_t dot = display.find('.', colon == std::string_view::npos ? 0 : colon);
  if (colon == std::string_view::npos || dot == std::string_view::npos) return 0;
  int screen_number = 0;
  const std::string_view digits = display.substr(dot + 1);
  std::from_chars(digits.data(), digits.data() + digits.size(), screen_number);
  return screen_number;
}

// Whether libwayland could reach the display WAYLAND_DISPLAY names: a path
// as it is, a bare name only in XDG_RUNTIME_DIR. Without one it prints its
// own complaint about XDG_RUNTIME_DIR and fails.
bool wayland_reachable() {
  const char* name = environment("WAYLAND_DISPLAY");
  return name != nullptr && (name[0] == '/' || environment("XDG_RUNTIME_DIR") != nullptr);
}

}  // namespace

bool display_named() {
  return environment("DISPLAY") != nullptr || environment("WAYLAND_DISPLAY") != nullptr ||
         environment("SDL_VIDEODRIVER") != nullptr;
}

std::string no_display_found() {
  return "no display found (" + described("DISPLAY") + ", " + described("WAYLAND_DISPLAY") +
         "); run it on a desktop, or with --display=headless, which needs no display";
}

// Without a Wayland display libwayland can reach only X11 is tried: SDL's
// Wayland driver would otherwise look for a compositor anyway, and
// libwayland prints its own complaint about XDG_RUNTIME_DIR when it finds
// none. SDL's XRandR support lists the outputs of X screen 0 first and
// opens every window on the first display, whichever screen DISPLAY names;
// without it SDL sees the named screen alone, so the window opens there.
void choose_video_driver() {
  if (!wayland_reachable() && environment("SDL_VIDEODRIVER") == nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  const char* x_display = environment("DISPLAY");
  if (x_display != nullptr && x_screen_number(x_display) > 0) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_XRANDR, "0", SDL_HINT_DEFAULT);
  }
}
