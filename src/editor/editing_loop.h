// The stage that lets the user walk the positions and set their types.
#pragma once

#include <cstdint>

// Runs until Esc (or a quit request, which the backend turns into Esc); returns 0.
std::int16_t editing_loop();
