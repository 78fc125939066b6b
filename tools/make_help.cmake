# Renders the text of `morvilka --help` from the manual page with groff and
# the macros of docs/help.tmac, so that the help always says what the page
# says. Run by the build (cmake/install.cmake) as
#
#   cmake -DGROFF=/usr/bin/groff -DPAGE=morvilka.1 -DMACROS=docs/help.tmac
#         -DHELP_TEXT=help.txt -DHELP_HEADER=help_text.h -P tools/make_help.cmake
#
# and writes HELP_TEXT (the help as plain text) and HELP_HEADER (the same text
# as a C++ string_view, help_text). A warning from groff (a macro the help
# does not know, say) or a line of the help wider than 79 columns stops the
# build.
cmake_minimum_required(VERSION 3.20)

foreach(required GROFF PAGE MACROS HELP_TEXT HELP_HEADER)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "make_help.cmake: -D${required}=... is missing")
  endif()
endforeach()

set(help_width_max 79)

# -P-cbou: plain text, without escape sequences or overstriking for fonts.
execute_process(
  COMMAND "${GROFF}" -Tascii -P-cbou -ww "${MACROS}" "${PAGE}"
  OUTPUT_VARIABLE help
  ERROR_VARIABLE warnings
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff could not render the help from ${PAGE} (status ${status}):\n${warnings}")
endif()

string(REPEAT "[^\n]" ${help_width_max} too_wide)
string(REGEX MATCH "[^\n]*${too_wide}[^\n]+" long_line "${help}")
if(NOT long_line STREQUAL "")
  message(FATAL_ERROR "${PAGE}: this --help line is wider than ${help_width_max} columns:\n${long_line}")
endif()

set(raw_delimiter "morvilka_help")
string(FIND "${help}" ")${raw_delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${PAGE}: the help contains the string literal's end )${raw_delimiter}\"")
endif()
file(WRITE "${HELP_TEXT}" "${help}")
file(WRITE "${HELP_HEADER}" "// The text of `morvilka --help`, rendered by tools/make_help.cmake from the
// manual page docs/morvilka.1. Do not edit.
#pragma once

#include <string_view>

inline constexpr std::string_view help_text = R\"${raw_delimiter}(${help})${raw_delimiter}\";
")
