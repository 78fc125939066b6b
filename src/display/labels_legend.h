// The stage that writes the fixed texts of the chart and draws the legend.
#pragma once

#include <cstdint>
#include <optional>

std::int16_t draw_labels_and_legend();

// The type code whose legend row holds the pixel: the row of its text
// "N =", from the left edge of the screen to the right edge of its sample.
[[nodiscard]] std::optional<int> legend_type_at(int x_px, int y_px);
