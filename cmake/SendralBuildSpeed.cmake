# What keeps a build from scratch short on few cores: a fast linker when one is installed, and
# debug information only at the level a build's readers need.

# The linker. lld (installed by scripts/deps.sh) links the many test programs several times
# faster than the default one; without it the default serves.
option(SENDRAL_FAST_LINKER "Link with lld when it is installed" ON)
if(SENDRAL_FAST_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" SENDRAL_HAS_LLD)
  if(SENDRAL_HAS_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Debug information: "full" (-g) for a build someone steps through, "lines" (line tables: what a
# sanitizer's or a fuzzer's report and a backtrace read) and "none" for a build whose programs
# are only run (the normal stage of scripts/test.sh). Only the configurations that carry -g
# change.
set(SENDRAL_DEBUG_INFO "full" CACHE STRING "Debug information of the build: full, lines or none")
set_property(CACHE SENDRAL_DEBUG_INFO PROPERTY STRINGS full lines none)
if(NOT SENDRAL_DEBUG_INFO STREQUAL "full")
  if(SENDRAL_DEBUG_INFO STREQUAL "lines")
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      set(_sendral_g "-gline-tables-only")
    else()
      set(_sendral_g "-g1")
    endif()
  elseif(SENDRAL_DEBUG_INFO STREQUAL "none")
    set(_sendral_g "")
  else()
    message(FATAL_ERROR "SENDRAL_DEBUG_INFO is full, lines or none, not ${SENDRAL_DEBUG_INFO}")
  endif()
  foreach(_lang C CXX)
    foreach(_config DEBUG RELWITHDEBINFO)
      string(REGEX REPLACE "(^| )-g[^ ]*" " ${_sendral_g}" CMAKE_${_lang}_FLAGS_${_config}
                           "${CMAKE_${_lang}_FLAGS_${_config}}")
    endforeach()
  endforeach()
endif()

# The test programs' own sources: a build whose tests are only run, not stepped through
# (-DSENDRAL_TEST_OPTIMIZE=OFF), compiles them without optimisation, which takes about 60 % of the
# compiler's time of -O2 for these macro-heavy files. The code under test, in the libraries,
# keeps the build's optimisation.
option(SENDRAL_TEST_OPTIMIZE "Compile the test programs' own sources with the build's optimisation" ON)
