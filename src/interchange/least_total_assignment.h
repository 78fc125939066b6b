// The assignment problem: rows to columns, each column used at most once, at
// the least total cost (the Hungarian method with potentials, as shortest
// augmenting paths). Used to place a grid's points one to one.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace interchange {

// `cost` holds `rows` rows of `columns` costs each, rows <= columns; the
// result gives each row its column. Costs must be finite: a pair that may not
// be chosen takes a cost above any sum of the others.
std::vector<std::size_t> least_total_assignment(std::span<const double> cost, std::size_t rows, std::size_t columns);

}  // namespace interchange
