// The stage that lays out the 190 positions: their places in degrees.
#pragma once

#include <cstdint>

// Stores each position's radius and angle; returns 0.
std::int16_t fill_position_layout();
