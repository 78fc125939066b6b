// The stages of the run, in the order the run sequence calls them. Each works
// on the shared state, takes no arguments and returns 0, or -1 for a failure
// it has reported itself.
#pragma once

#include <cstdint>

std::int16_t fill_position_layout();      // model/position_table.cpp
std::int16_t read_position_file();        // model/position_file.cpp
std::int16_t start_graphics();            // display/graphics_mode.cpp
std::int16_t compute_screen_offsets();    // model/screen_projection.cpp
std::int16_t draw_labels_and_legend();    // display/labels_legend.cpp
std::int16_t draw_reference_grid();       // display/reference_grid.cpp
std::int16_t draw_all_markers();          // display/position_markers.cpp
std::int16_t editing_loop();              // editor/editing_loop.cpp
std::int16_t stop_graphics();             // display/graphics_mode.cpp
std::int16_t write_position_file();       // model/position_file.cpp
