# Writes the Debian package's machine-readable copyright file from the
# licence texts in the source tree, so that each text has one source:
#   cmake -DLICENSE=LICENSE -DFONT_LICENSE=src/graphics/fonts/OFL-Terminus.txt
#         -DOUTPUT=copyright -P tools/make_copyright.cmake
foreach(required LICENSE FONT_LICENSE OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "make_copyright.cmake needs -D${required}=...")
  endif()
endforeach()

# A licence text as a field's continuation lines: each line indented by one
# blank, an empty line as " .".
function(as_field_lines text out_var)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(result "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      string(APPEND result " .\n")
    else()
      string(APPEND result " ${line}\n")
    endif()
  endforeach()
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

# From a licence file: the terms, from the line that begins with `first_words`
# on, as field lines, and the holder named after "Copyright (c) " up to a
# comma or the end of the line.
function(read_licence path first_words terms_var holder_var)
  file(READ "${path}" text)
  string(FIND "${text}" "${first_words}" terms_at)
  string(SUBSTRING "${text}" ${terms_at} -1 terms)
  as_field_lines("${terms}" terms)
  string(REGEX MATCH "Copyright \\(c\\) ([^,\n]+)" _ "${text}")
  set(${terms_var} "${terms}" PARENT_SCOPE)
  set(${holder_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

read_licence("${LICENSE}" "Permission is hereby granted" program_terms program_copyright)
read_licence("${FONT_LICENSE}" "SIL OPEN FONT LICENSE Version 1.1" font_terms font_copyright)

file(WRITE "${OUTPUT}" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: morvilka

Files: *
Copyright: ${program_copyright}
License: Expat

Files: src/graphics/font_8x16.cpp
Copyright: ${font_copyright}
License: OFL-1.1
Comment: The glyphs of Terminus Font, with Reserved Font Name \"Terminus Font\".

Files: data/grids/*
Copyright: the authors of the R package visualFields
License: Apache-2.0
Comment: The coordinates of the standard grids (--preset), from visualFields
 version 1.0.7, built into the program.

License: Expat
${program_terms}
License: OFL-1.1
${font_terms}
License: Apache-2.0
 On Debian systems, the complete text of the Apache License, Version 2.0, is
 in /usr/share/common-licenses/Apache-2.0.
")
