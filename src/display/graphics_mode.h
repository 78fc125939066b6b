// The stages that start and stop graphics mode for the run.
#pragma once

#include <cstdint>

// Registers the display driver (the backend) and starts a black screen; -1
// when the driver cannot be registered, after saying why.
std::int16_t start_graphics();
// Takes the screenshot, if one was asked for; returns 0, or -1 after saying
// why it could not be saved.
std::int16_t take_screenshot();
// Takes the screenshot, as take_screenshot does, and leaves graphics mode.
std::int16_t stop_graphics();
