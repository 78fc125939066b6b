// Waiting for the window's events. SDL_WaitEvent cannot be woken by our quit
// signals: SDL 2.26 retries its poll() after EINTR and only returns for
// events it made itself, and with our own handlers installed it makes none.
// So on X11 the pump waits itself in os::wait_for_input on the X connection,
// which also returns when a quit signal writes to os::quit_wake_fd(), and
// then lets SDL read the events. On other video drivers it falls back to
// SDL_WaitEvent, and a quit signal takes effect at the next window event.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>

// An SDL event with the moment this process first saw it (SDL_GetPerformanceCounter).
struct SeenEvent {
  SDL_Event event{};
  std::uint64_t seen_count = 0;
};

class EventPump {
 public:
  // Waits on this X connection from now on (x11_connection_fd in display_watch.h; -1 for none).
  void wait_on(int x_connection_fd) { x_connection_fd_ = x_connection_fd; }
  // Blocks until the next event; false when a quit signal came first or the display was lost.
  bool wait_for_event(SeenEvent& seen);

 private:
  void take_sdl_events();

  int x_connection_fd_ = -1;
  std::deque<SeenEvent> events_;
};
