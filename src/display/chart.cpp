// draw_chart: the chart's drawing stages listed once, for the run sequence,
// --render, the tests, the benchmarks and the fuzzers alike.
#include "display/chart.h"

#include "display/labels_legend.h"
#include "display/position_markers.h"
#include "display/reference_grid.h"

void draw_chart() {
  draw_labels_and_legend();
  draw_reference_grid();
  draw_all_markers();
}
