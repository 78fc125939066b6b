// The stage that writes the fixed texts of the chart and draws the legend.
#pragma once

#include <cstdint>

std::int16_t draw_labels_and_legend();
