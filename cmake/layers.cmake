# morvilka_layer: one folder of src/ as one static library, with the folders
# below it that it may use. Folders are layers: a library names only the
# layers under it, never one above.
#
# Two checks hold the direction, in every build:
# - configuring stops when a file includes `dir/...` for a folder that is
#   neither its own nor a layer below it (morvilka_check_includes);
# - each library's objects are linked once more into a shared object that sees
#   only the libraries it names, with undefined symbols refused, so a call into
#   a layer above fails to link (where the linker can refuse undefined symbols:
#   GNU-style linkers and Apple's; elsewhere that check is skipped).
# The page's build has no shared objects, so it asks no linker; elsewhere the
# probe is quiet and the configure log says in one line whether the check runs
# (a probe's "Failed" reads as a failure of the build).
include(CheckLinkerFlag)
if(NOT EMSCRIPTEN)
  set(CMAKE_REQUIRED_QUIET ON)
  check_linker_flag(CXX "-Wl,--no-undefined" morvilka_linker_refuses_undefined)
  unset(CMAKE_REQUIRED_QUIET)
  if(morvilka_linker_refuses_undefined OR APPLE)
    message(STATUS "The layers' calls are checked at link time")
  else()
    message(STATUS "The layers' calls are not checked at link time: the linker cannot refuse undefined symbols")
  endif()
endif()

# Stops configuring when a file of src/<folder> includes a folder that is
# neither the folder itself nor one of the given layers or the layers below them.
# The files are every .h and .cpp of the folder, or those given after FILES.
function(morvilka_check_includes folder)
  cmake_parse_arguments(PARSE_ARGV 1 check "" "" "FILES")
  set(layer_LAYERS ${check_UNPARSED_ARGUMENTS})
  # The folders this one may include: itself, the layers it names and theirs.
  set(may_include ${folder})
  foreach(layer IN LISTS layer_LAYERS)
    get_property(below_layer GLOBAL PROPERTY morvilka_may_include_${layer})
    list(APPEND may_include ${below_layer})
  endforeach()
  list(REMOVE_DUPLICATES may_include)
  set_property(GLOBAL PROPERTY morvilka_may_include_${folder} ${may_include})
  if(check_FILES)
    set(layer_files ${check_FILES})
  else()
    file(GLOB layer_files "${PROJECT_SOURCE_DIR}/src/${folder}/*.h" "${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp")
  endif()
  foreach(file IN LISTS layer_files)
    file(STRINGS "${file}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" included "${line}")
      if(IS_DIRECTORY "${PROJECT_SOURCE_DIR}/src/${included}" AND NOT included IN_LIST may_include)
        message(FATAL_ERROR "${file}: ${folder}/ may not include ${included}/ (it may include: ${may_include})")
      endif()
    endforeach()
  endforeach()
endfunction()

function(morvilka_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "SOURCES;LAYERS;LIBRARIES")
  set(target morvilka_${folder})
  add_library(${target} STATIC ${layer_SOURCES})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  set(below "")
  foreach(layer IN LISTS layer_LAYERS)
    list(APPEND below morvilka_${layer})
  endforeach()
  target_link_libraries(${target} PUBLIC ${below} ${layer_LIBRARIES})
  morvilka_warnings(${target})

  # The WebAssembly build leaves some files of a folder out (the command line,
  # the window loader): it checks the headers and what it compiles.
  if(EMSCRIPTEN)
    file(GLOB headers "${PROJECT_SOURCE_DIR}/src/${folder}/*.h")
    list(TRANSFORM layer_SOURCES PREPEND "${PROJECT_SOURCE_DIR}/src/" OUTPUT_VARIABLE compiled)
    morvilka_check_includes(${folder} ${layer_LAYERS} FILES ${headers} ${compiled})
  else()
    morvilka_check_includes(${folder} ${layer_LAYERS})
  endif()

  # Sanitizer and fuzzer builds leave their runtimes' symbols to the program;
  # WebAssembly has no shared objects to check with.
  if((morvilka_linker_refuses_undefined OR APPLE) AND NOT MORVILKA_SANITIZE AND NOT MORVILKA_FUZZ AND NOT EMSCRIPTEN)
    add_library(${target}_layer_check SHARED $<TARGET_OBJECTS:${target}>)
    target_link_libraries(${target}_layer_check PRIVATE ${below} ${layer_LIBRARIES})
    if(NOT APPLE)
      target_link_options(${target}_layer_check PRIVATE -Wl,--no-undefined)
    endif()
  endif()
endfunction()
