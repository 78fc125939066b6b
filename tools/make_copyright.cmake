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

# The program's licence: the text from its permission notice on.
file(READ "${LICENSE}" program_licence)
string(FIND "${program_licence}" "Permission is hereby granted" permission_at)
string(SUBSTRING "${program_licence}" ${permission_at} -1 program_terms)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" _ "${program_licence}")
set(program_copyright "${CMAKE_MATCH_1}")
as_field_lines("${program_terms}" program_terms)

# The font's licence: the SIL Open Font License text, and its holder.
file(READ "${FONT_LICENSE}" font_licence)
string(FIND "${font_licence}" "SIL OPEN FONT LICENSE Version 1.1" ofl_at)
string(SUBSTRING "${font_licence}" ${ofl_at} -1 font_terms)
string(REGEX MATCH "Copyright \\(c\\) ([^,\n]+)" _ "${font_licence}")
set(font_copyright "${CMAKE_MATCH_1}")
as_field_lines("${font_terms}" font_terms)

file(WRITE "${OUTPUT}" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: morvilka

Files: *
Copyright: ${program_copyright}
License: Expat

Files: src/graphics/font_8x16.cpp
Copyright: ${font_copyright}
License: OFL-1.1
Comment: The glyphs of Terminus Font, with Reserved Font Name \"Terminus Font\".

License: Expat
${program_terms}
License: OFL-1.1
${font_terms}")
