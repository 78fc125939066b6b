# Writes a C++ header that holds the bytes of one file, for files the program
# carries inside itself (the window icon). Run at build time:
#   cmake -DINPUT=FILE -DOUTPUT=HEADER -DNAME=IDENTIFIER -P tools/embed_file.cmake
# The header defines `inline constexpr std::array<std::uint8_t, N> NAME`.
foreach(required INPUT OUTPUT NAME)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "embed_file.cmake needs -D${required}=...")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
# Twelve bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){12})" "\\1\n    " bytes "${bytes}")
get_filename_component(input_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp" "// Made from ${input_name} by tools/embed_file.cmake at build time; do not edit.
#pragma once

#include <array>
#include <cstdint>

inline constexpr std::array<std::uint8_t, ${byte_count}> ${NAME} = {
    ${bytes}
};
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
