// The state every stage of the run works on: the position records, their
// type codes and the two file names. Filled by the run sequence
// (driver/run_sequence.cpp); each stage reads or changes it in place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

inline constexpr int position_count = 190;

// One position: its place in degrees, then its offset in pixels from the
// chart centre (dx right positive, dy up positive).
struct PositionRecord {
  double radius = 0.0;
  double angle = 0.0;
  double dx = 0.0;
  double dy = 0.0;
};

// A table of references, each to a record of its own, indexed by record number.
using PositionTable = std::unique_ptr<std::unique_ptr<PositionRecord>[]>;
// The type codes, indexed by record number; a malformed input file can put
// values outside 0..6 here, and every reader accepts them.
using TypeCodes = std::unique_ptr<std::int16_t[]>;

extern PositionTable pos;
extern TypeCodes rec;
extern std::string ifile;  // input name, or "new" when only the output is named
extern std::string ofile;  // output name

// Allocates pos, its 190 records and rec, in that order, then sets every code
// to 0. On the first allocation that fails it prints that allocation's
// message and returns false; what was allocated stays until release.
bool allocate_shared_state();
// Releases pos (its records and their table) and rec.
void release_shared_state();
