# The compiler warnings of every target of ours, set in this one place.
# Warnings are errors only with MORVILKA_WERROR (the test script and CI set
# it), so that a newer compiler's new warning never breaks a user's build.
option(MORVILKA_WERROR "Treat compiler warnings as errors" OFF)

function(morvilka_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${MORVILKA_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
      $<$<BOOL:${MORVILKA_WERROR}>:-Werror>)
  endif()
endfunction()
