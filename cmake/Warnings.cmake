# brenlow_skarde_warnings(<target>...): strict warnings for this project's own targets, only when
# it is the top-level project (a parent's build keeps its own flags). Warnings become errors
# through the presets (CMAKE_COMPILE_WARNING_AS_ERROR), not here.
function(brenlow_skarde_warnings)
  if(NOT PROJECT_IS_TOP_LEVEL)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Wpedantic
      -Wconversion -Wsign-conversion -Wshadow
      -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
      -Wcast-align -Wformat=2 -Wimplicit-fallthrough -Wmissing-declarations
      # GCC 12 reports false -Wrestrict positives inside std::string concatenation when
      # optimising (GCC bug 105329); the warning is kept for every other compiler.
      $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
  endforeach()
endfunction()
