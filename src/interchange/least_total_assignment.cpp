// An O(rows² · columns) assignment: each row in turn joins by the cheapest
// augmenting path in the costs reduced by the row and column potentials,
// which keep every reduced cost at or above zero. Start at
// least_total_assignment.
#include "interchange/least_total_assignment.h"

#include <limits>

namespace interchange {

std::vector<std::size_t> least_total_assignment(std::span<const double> cost, std::size_t rows, std::size_t columns) {
  constexpr double endless = std::numeric_limits<double>::infinity();
  // Rows and columns count from 1 here: column 0 is where each path starts,
  // and row 0 is no row.
  std::vector<double> row_potential(rows + 1, 0.0);
  std::vector<double> column_potential(columns + 1, 0.0);
  std::vector<std::size_t> row_on(columns + 1, 0);   // the row a column holds; 0: none
  std::vector<std::size_t> came_from(columns + 1, 0);
  std::vector<double> least(columns + 1);
  std::vector<bool> reached(columns + 1);
  for (std::size_t row = 1; row <= rows; ++row) {
    row_on[0] = row;
    std::size_t column = 0;
    least.assign(columns + 1, endless);
    reached.assign(columns + 1, false);
    // Grow the tree of reached columns until a free one is reached.
    do {
      reached[column] = true;
      const std::size_t from_row = row_on[column];
      double step = endless;
      std::size_t next = 0;
      for (std::size_t other = 1; other <= columns; ++other) {
        if (reached[other]) continue;
        const double reduced =
            cost[((from_row - 1) * columns) + (other - 1)] - row_potential[from_row] - column_potential[other];
        if (reduced < least[other]) {
          least[other] = reduced;
          came_from[other] = column;
        }
        if (least[other] < step) {
          step = least[other];
          next = other;
        }
      }
      for (std::size_t other = 0; other <= columns; ++other) {
        if (reached[other]) {
          row_potential[row_on[other]] += step;
          column_potential[other] -= step;
        } else {
          least[other] -= step;
        }
      }
      column = next;
    } while (row_on[column] != 0);
    // Shift the rows along the path back to its start.
    do {
      const std::size_t previous = came_from[column];
      row_on[column] = row_on[previous];
      column = previous;
    } while (column != 0);
  }
  std::vector<std::size_t> column_of(rows, 0);
  for (std::size_t column = 1; column <= columns; ++column) {
    if (row_on[column] != 0) column_of[row_on[column] - 1] = column - 1;
  }
  return column_of;
}

}  // namespace interchange
