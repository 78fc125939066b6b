# Installation and packaging rules: the manual page and the --help text made
# from their one source, what `cmake --install` puts where, and the Debian
# package that CPack makes from the same rules:
#
#   cmake -B build -S . && cmake --build build -j && (cd build && cpack -G DEB)
#
# writes build/morvilka_<version>-1_<arch>.deb. It needs dpkg-shlibdeps (Debian
# package dpkg-dev), which finds the libraries the program links and declares
# them as the package's dependencies. scripts/test.sh checks it with lintian.
include(GNUInstallDirs)

# The manual page is docs/morvilka.1 with the version put in; the text of
# --help is rendered from it at build time by groff (Debian package
# groff-base), with the macros of docs/help.tmac, by tools/make_help.cmake.
# The program compiles the help in from the generated header;
# tests/program/help_manual_test.cpp compares both results with the program.
set(generated_dir "${PROJECT_BINARY_DIR}/generated")
set(manual_page_source "${PROJECT_SOURCE_DIR}/docs/morvilka.1")
set(help_macros "${PROJECT_SOURCE_DIR}/docs/help.tmac")
set(help_script "${PROJECT_SOURCE_DIR}/tools/make_help.cmake")
set(morvilka_manual_page "${generated_dir}/morvilka.1")
set(morvilka_help_text "${generated_dir}/help.txt")
set(morvilka_help_header "${generated_dir}/help_text.h")
find_program(MORVILKA_GROFF groff)
if(NOT MORVILKA_GROFF)
  message(FATAL_ERROR "groff not found: install it (Debian: groff-base); it renders the text of --help")
endif()
configure_file("${manual_page_source}" "${morvilka_manual_page}" @ONLY)

add_custom_command(
  OUTPUT "${morvilka_help_text}" "${morvilka_help_header}"
  COMMAND "${CMAKE_COMMAND}"
    "-DGROFF=${MORVILKA_GROFF}"
    "-DPAGE=${morvilka_manual_page}"
    "-DMACROS=${help_macros}"
    "-DHELP_TEXT=${morvilka_help_text}"
    "-DHELP_HEADER=${morvilka_help_header}"
    -P "${help_script}"
  DEPENDS "${morvilka_manual_page}" "${help_macros}" "${help_script}"
  COMMENT "Rendering the text of --help from the manual page"
  VERBATIM)
# One target owns the rule; everything else depends on that target, so the
# rule never runs twice at once in a parallel build.
add_custom_target(morvilka_manual ALL DEPENDS "${morvilka_help_text}" "${morvilka_help_header}")

# print_help (src/driver/options.cpp) includes help_text.h.
target_include_directories(morvilka_driver PRIVATE "${generated_dir}")
add_dependencies(morvilka_driver morvilka_manual)

if(TARGET morvilka_program_tests)
  target_compile_definitions(morvilka_program_tests PRIVATE
    MORVILKA_HELP_TEXT="${morvilka_help_text}"
    MORVILKA_MANUAL_PAGE="${morvilka_manual_page}"
    MORVILKA_CMAKE="${CMAKE_COMMAND}")
  add_dependencies(morvilka_program_tests morvilka_manual)
endif()

# What Debian's policy asks of the documentation: the manual page and the
# changelog compressed with gzip -9n (no name, no time stamp), and the
# copyright file in the machine-readable format, made from LICENSE, the
# font's licence and a note of the standard grids' source.
find_program(MORVILKA_GZIP gzip REQUIRED)
# Set before the changelog is made from it, which names the maintainer too.
set(MORVILKA_PACKAGE_MAINTAINER "morvilka maintainers <maintainers@users.noreply.c-seed-e38bc12a.example>"
  CACHE STRING "Maintainer named in the Debian package")
set(morvilka_changelog "${generated_dir}/changelog.Debian")
set(morvilka_copyright "${generated_dir}/copyright")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
configure_file("${PROJECT_SOURCE_DIR}/docs/changelog.Debian.in" "${morvilka_changelog}" @ONLY)
add_custom_command(
  OUTPUT "${morvilka_manual_page}.gz"
  COMMAND "${MORVILKA_GZIP}" -9nkf "${morvilka_manual_page}"
  DEPENDS "${morvilka_manual_page}"
  VERBATIM)
add_custom_command(
  OUTPUT "${morvilka_changelog}.gz"
  COMMAND "${MORVILKA_GZIP}" -9nkf "${morvilka_changelog}"
  DEPENDS "${morvilka_changelog}"
  VERBATIM)
add_custom_command(
  OUTPUT "${morvilka_copyright}"
  COMMAND "${CMAKE_COMMAND}" "-DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE"
    "-DFONT_LICENSE=${PROJECT_SOURCE_DIR}/src/graphics/fonts/OFL-Terminus.txt"
    "-DOUTPUT=${morvilka_copyright}" -P "${PROJECT_SOURCE_DIR}/tools/make_copyright.cmake"
  DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/src/graphics/fonts/OFL-Terminus.txt"
    "${PROJECT_SOURCE_DIR}/tools/make_copyright.cmake"
  VERBATIM)
add_custom_target(morvilka_package_docs ALL
  DEPENDS "${morvilka_manual_page}.gz" "${morvilka_changelog}.gz" "${morvilka_copyright}")

install(TARGETS morvilka RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS morvilka-window morvilka-pdf LIBRARY DESTINATION "${MORVILKA_MODULE_INSTALL_DIR}")
# A stripped install (the package's) also drops the compilers' .comment notes,
# as Debian's own packaging does: they say nothing at run time.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(file \"${CMAKE_INSTALL_BINDIR}/morvilka\" \"${MORVILKA_MODULE_INSTALL_DIR}/morvilka-window.so\"
                 \"${MORVILKA_MODULE_INSTALL_DIR}/morvilka-pdf.so\")
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")
install(FILES "${morvilka_manual_page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${PROJECT_SOURCE_DIR}/docs/morvilka.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
foreach(icon_size_px 64 128)
  install(FILES "${PROJECT_SOURCE_DIR}/docs/icons/morvilka-${icon_size_px}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${icon_size_px}x${icon_size_px}/apps"
    RENAME morvilka.png)
endforeach()
# The copyright file holds the licences: the program's (LICENSE), the font's,
# and the standard grids' (Apache 2.0, in Debian's common licences).
install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${morvilka_copyright}" "${morvilka_changelog}.gz"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# The package's one-line summary is the manual page's NAME line.
file(STRINGS "${manual_page_source}" name_line REGEX "^morvilka \\\\- " LIMIT_COUNT 1)
string(REGEX REPLACE "^morvilka \\\\- " "" package_summary "${name_line}")

set(CPACK_PACKAGE_NAME morvilka)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${MORVILKA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${package_summary}")
# Debian's extended description: lines of at most 79 columns.
set(CPACK_PACKAGE_DESCRIPTION [=[
morvilka edits a position file: one type code, 0 to 6, for each of 190 fixed
positions laid out around a centre. It draws them as a 640x480, 16-colour
chart in a window and sets each position's type with a single key. A headless
mode reads the keys from a file and saves the chart as PNG, SVG or PDF, for
scripts, batch jobs and papers.]=])
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MORVILKA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The monospace face that SVG and PDF figures name; without it the PDF embeds
# whichever monospace font fontconfig finds. xdg-user-dir names the documents
# folder that a launch from the menus puts its new pattern in (else the home folder).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, xdg-user-dirs")
# `cpack --config CPackSourceConfig.cmake` packs the sources without build output.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)
