// Switching graphics mode on and off for the run: the built-in display
// driver (the backend chosen on the command line) is registered, then the
// screen starts all black; at the end the screenshot, if one was asked for,
// is taken before the screen goes away (take_screenshot alone, for a run
// that still has something to show on the screen).
#include "display/graphics_mode.h"

#include <string>

#include "display/chart_figure.h"
#include "graphics/graphics.h"
#include "model/shared_state.h"
#include "os/report.h"

std::int16_t start_graphics() {
  std::string reason;
  if (registerfarbgidriver(reason) < 0) {
    os::explain(reason);
    return -1;
  }
  int driver = 0;   // autodetect
  int mode = 0;
  initgraph(&driver, &mode, "");
  return 0;
}

std::int16_t take_screenshot() {
  std::string reason;
  const bool shot =
      screen.settings.screenshot_path.empty() || save_chart_picture(screen.settings.screenshot_path, reason);
  if (!reason.empty()) os::explain(reason);
  return shot ? 0 : -1;
}

std::int16_t stop_graphics() {
  const std::int16_t shot = take_screenshot();
  closegraph();
  return shot;
}
