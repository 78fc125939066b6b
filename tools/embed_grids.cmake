# Writes a C++ header that holds the standard grids of data/grids, for
# --preset: each grid's name and its points (x and y in degrees, and the line
# of the CSV file each came from). Run at build time:
#   cmake -DFOLDER=data/grids -DGRIDS=24-2,30-2 -DOUTPUT=HEADER -P tools/embed_grids.cmake
# Each file's first line is its header, x,y,blind_spot; a point is a line
# of three numbers.
foreach(required FOLDER GRIDS OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "embed_grids.cmake needs -D${required}=...")
  endif()
endforeach()

string(REPLACE "," ";" GRIDS "${GRIDS}")
set(arrays "")
set(table "")
set(index 0)
foreach(grid IN LISTS GRIDS)
  file(STRINGS "${FOLDER}/${grid}.csv" lines)
  list(POP_FRONT lines header)
  if(NOT header STREQUAL "x,y,blind_spot")
    message(FATAL_ERROR "${FOLDER}/${grid}.csv: the first line must be x,y,blind_spot, not ${header}")
  endif()
  set(points "")
  list(LENGTH lines count)
  set(line 1)
  foreach(row IN LISTS lines)
    math(EXPR line "${line} + 1")
    if(NOT row MATCHES "^(-?[0-9]+(\\.[0-9]+)?),(-?[0-9]+(\\.[0-9]+)?),([01])$")
      message(FATAL_ERROR "${FOLDER}/${grid}.csv:${line}: not x,y,blind_spot: ${row}")
    endif()
    string(APPEND points "    {${line}, ${CMAKE_MATCH_1}, ${CMAKE_MATCH_3}},\n")
  endforeach()
  string(APPEND arrays
    "inline constexpr std::array<EmbeddedGridPoint, ${count}> embedded_grid_${index} = {{\n${points}}};\n")
  string(APPEND table "    {\"${grid}\", embedded_grid_${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${OUTPUT}.tmp" "// Made from data/grids by tools/embed_grids.cmake at build time; do not edit.
#pragma once

#include <array>
#include <span>
#include <string_view>

struct EmbeddedGridPoint {
  int line;
  double x_deg;
  double y_deg;
};

struct EmbeddedGrid {
  std::string_view name;
  std::span<const EmbeddedGridPoint> points;
};

${arrays}
inline constexpr std::array<EmbeddedGrid, ${index}> embedded_grids = {{
${table}}};
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
