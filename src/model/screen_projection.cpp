// Screen offsets of the positions: dx, dy from radius and angle, scaled so
// that the 30-degree circle's diameter is getmaxy() - 10 pixels.
#include "model/screen_projection.h"

#include <cmath>
#include <cstdint>

#include "graphics/graphics.h"
#include "model/shared_state.h"

namespace projection {

double scale() {
  const auto margin_px = static_cast<std::int16_t>(getmaxy() - 10);
  const long double t = std::tan(static_cast<long double>(pi_over_6));
  return static_cast<double>(static_cast<long double>(margin_px) / (t * 36.0L));
}

long double projected_radius(double theta_rad, double scale) {
  return (std::tan(static_cast<long double>(theta_rad)) * 18.0L) * static_cast<long double>(scale);
}

Pixel point_of(int record) {
  const PositionRecord& place = *pos[static_cast<std::size_t>(record)];
  const int cx = getmaxx() / 2;
  const int cy = getmaxy() / 2;
  // cy - dy = cy + (-dy); -dy is exact, so its floor is too.
  return {cx + static_cast<int>(std::floor(place.dx)), cy + static_cast<int>(std::floor(-place.dy))};
}

}  // namespace projection

StageStatus compute_screen_offsets() {
  const long double scale = projection::scale();
  for (int record = 0; record < position_count; ++record) {
    PositionRecord& place = *pos[static_cast<std::size_t>(record)];
    const double h = projection::degrees_to_radians(place.radius);
    const double f = projection::degrees_to_radians(place.angle);
    const long double distance = std::tan(static_cast<long double>(h)) * 18.0L;
    place.dx = static_cast<double>((distance * std::cos(static_cast<long double>(f))) * scale);
    place.dy = static_cast<double>((distance * std::sin(static_cast<long double>(f))) * scale);
  }
  return stage_ok;
}
