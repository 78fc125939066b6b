// The window's events, in the order they came, each stamped with the moment
// it arrived (event_pump.h).
#include "window/event_pump.h"

#include "os/signals.h"
#include "window/display_watch.h"

bool EventPump::wait_for_event(SeenEvent& seen) {
  while (events_.empty()) {
    if (os::quit_requested() || display_lost()) return false;
    take_sdl_events();
    if (display_lost()) return false;
    if (!events_.empty()) break;
    if (x_connection_fd_ >= 0) {
      // SDL has just read everything the X connection held, so it is
      // readable again exactly when something new arrives.
      os::wait_for_input(x_connection_fd_);
    } else {
      SeenEvent waited;
      if (SDL_WaitEvent(&waited.event) == 0) return false;   // SDL cannot wait: end as Esc does
      waited.seen_count = SDL_GetPerformanceCounter();
      events_.push_back(waited);
    }
  }
  seen = events_.front();
  events_.pop_front();
  return true;
}

// Moves every event SDL has into our queue, stamped with this moment, so that
// a key that waits behind others is timed from when it arrived.
void EventPump::take_sdl_events() {
  SDL_PumpEvents();
  const std::uint64_t now_count = SDL_GetPerformanceCounter();
  SeenEvent seen;
  seen.seen_count = now_count;
  while (SDL_PeepEvents(&seen.event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    // A window-system message lasts only until the next SDL_PeepEvents: looked at now, not queued.
    if (seen.event.type == SDL_SYSWMEVENT) {
      take_window_system_message(seen.event);
      continue;
    }
    events_.push_back(seen);
  }
}
