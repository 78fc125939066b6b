// The whole chart: the three drawing stages in the one order in which they
// are drawn, each over what the earlier ones left.
#pragma once

// Labels and legend, then the reference grid, then every position's marker.
void draw_chart();
