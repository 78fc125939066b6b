// Where the window goes and how large it is: the zoom asked for or the
// largest that fits the screen's free room (a whole zoom, or any with
// --scale=fit), centred there, and the refusal of a zoom that cannot fit.
// Start at WindowPlacement::show.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "backend/backend.h"
#include "window/picture_view.h"

// The zoom a window (not full screen) takes: any with --scale=fit, else whole.
[[nodiscard]] inline ZoomRule windowed_zoom_rule(const BackendSettings& settings) {
  return settings.scale_to_fit ? ZoomRule::any : ZoomRule::whole;
}

// Empty when the zoom asked for fits the screen; else what to say.
[[nodiscard]] std::string scale_refusal(SDL_Window* window, const BackendSettings& settings);

class WindowPlacement {
 public:
  explicit WindowPlacement(const BackendSettings& settings);

  // Sizes the hidden window for a first frame of width_px x height_px at the
  // zoom asked for, shows it and places it.
  void show(SDL_Window* window, int width_px, int height_px);
  [[nodiscard]] bool shown() const { return shown_; }
  // Places the window again, at a window event, while that may still be
  // needed (see placement.cpp).
  void place(SDL_Window* window);
  // Places the window no more: the user has sized it (full screen).
  void stop_placing() { placed_in_frame_ = true; }

 private:
  int scale_ = 0;
  ZoomRule zoom_rule_ = ZoomRule::whole;
  int picture_w_px_ = 0;
  int picture_h_px_ = 0;
  bool shown_ = false;
  // Placed knowing the window manager's frame, or too late to move it.
  bool placed_in_frame_ = false;
  std::uint64_t shown_ms_ = 0;
};
