// The three operations on one position's marker, shared by the start-up
// drawing and the editing loop.
#pragma once

#include <cstdint>
#include <optional>

#include "model/stage_status.h"

// A marker is the square of pixels this far to each side of the record's point.
inline constexpr int marker_half_size_px = 3;

// Outline of the 7x7 square centred on the record's point, in `colour`.
void draw_marker(std::int16_t record, int colour);
// Outline in `colour`, then a solid fill in `colour` from the point.
void fill_marker(std::int16_t record, int colour);
// The look of `type_code`: 0 a white dot, 1..6 the type's colour with a black
// outline, anything else nothing at all.
void paint_type(std::int16_t record, std::int16_t type_code);

// A white frame two pixels wide around the record's marker, one pixel
// apart from it: a changed position, seen in every palette whatever its type.
void mark_change(std::int16_t record);

// The record whose marker square holds the pixel; where squares overlap, the
// one whose point is nearest, the lower record on a tie.
[[nodiscard]] std::optional<std::int16_t> marker_at(int x_px, int y_px);

// Colour of type codes 1..6; type 0 has none (it is a white dot).
int type_colour(int type_code);

// The stage that draws every position's marker by its type code, in record
// order, so that where two squares share pixels the higher record is on top;
// cannot fail: stage_ok.
StageStatus draw_all_markers();
