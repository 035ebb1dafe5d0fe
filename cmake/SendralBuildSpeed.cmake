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

# Unity builds: each target's sources compiled together, as one file that includes them all, so
# that the headers they share (the project's own, Qt's, GoogleTest's) are parsed, and their
# templates instantiated, once a target instead of once a source. For a build from scratch
# (scripts/test.sh); an edit recompiles the whole target, so a build of your own goes without
# unless asked. A source whose own names repeat another's of the same target (an anonymous
# namespace's constants, a static helper, a macro) is compiled alone: sendral_unity_alone() in
# its folder names it. SENDRAL_UNITY_BATCH splits a target into batches of that many sources.
option(SENDRAL_UNITY_BUILD "Compile each target's sources as one (a build from scratch)" OFF)
set(SENDRAL_UNITY_BATCH 0 CACHE STRING "Sources in one batch of a unity build (0: all of a target's)")
if(SENDRAL_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${SENDRAL_UNITY_BATCH})
endif()

# sendral_unity_alone(<sources...>): in a unity build these sources of the calling folder are
# compiled each alone, because names of their own (an anonymous namespace's constants, a static
# helper) repeat another source's of the same target.
function(sendral_unity_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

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

# The optimisation of an optimised build (RelWithDebInfo, Release): empty keeps the build type's
# (-O2); 1, 2, 3, s or g replace it. The normal stage of scripts/test.sh builds with 1: its
# programs are only run, and its libraries compile in about a fifth less of the compiler's time
# (453 s -> 351 s from scratch) while the whole test suite took no longer (1m50s at -O1 against
# 2m13s at -O2, 3 jobs, the same machine). The test programs' own sources keep their own
# setting (SENDRAL_TEST_OPTIMIZE below).
set(SENDRAL_OPTIMIZE "" CACHE STRING "Optimisation level of an optimised build (empty: the build type's)")
if(SENDRAL_OPTIMIZE)
  if(NOT SENDRAL_OPTIMIZE MATCHES "^[123sg]$")
    message(FATAL_ERROR "SENDRAL_OPTIMIZE is empty, 1, 2, 3, s or g, not ${SENDRAL_OPTIMIZE}")
  endif()
  foreach(_lang C CXX)
    foreach(_config RELWITHDEBINFO RELEASE)
      string(REGEX REPLACE "(^| )-O[0-9sg]" "\\1-O${SENDRAL_OPTIMIZE}" CMAKE_${_lang}_FLAGS_${_config}
                           "${CMAKE_${_lang}_FLAGS_${_config}}")
    endforeach()
  endforeach()
endif()

# The test programs' own sources: a build whose tests are only run, not stepped through
# (-DSENDRAL_TEST_OPTIMIZE=OFF), compiles them without optimisation, which takes about 60 % of the
# compiler's time of -O2 for these macro-heavy files. The code under test, in the libraries,
# keeps the build's optimisation.
option(SENDRAL_TEST_OPTIMIZE "Compile the test programs' own sources with the build's optimisation" ON)

# Precompiled headers. Most of the compiling of a Qt source is parsing Qt's headers (3.8 s of a
# widget's 3.9 s at -O2; 0.9 s with them precompiled), and every test program parses GoogleTest
# and GoogleMock; a third of a Qt-free library source is parsing the standard library's headers.
# Four headers are compiled once per build and shared (REUSE_FROM): one for the client's
# libraries and programs that use Qt, one for the libraries without Qt, one for the test programs
# with Qt, one for those without. A shared header must be compiled with the same options as its users, so each belongs
# to a target of its own made like its users (the same optimisation, -fPIE or -fPIC). GCC uses a
# header only where its user has every definition the header was compiled with, and the same
# value of each name the header reads: the owners have only the definitions all their users have,
# and the users' own (which Qt modules they link, folder names) are names these headers never
# read, which is why QtTest, whose headers read them, is in none of them. -Winvalid-pch (which
# CMake adds) with -Werror turns a header GCC cannot use into a failed build, never a slow one.
# Only with GCC: the sharing relies on its rules for definitions (clang refuses a header whose
# definitions differ from its user's at all). A compiler cache hits on their users only when
# CCACHE_SLOPPINESS has pch_defines and time_macros (scripts/test.sh sets them).
option(SENDRAL_PCH "Compile Qt code and the test programs with shared precompiled headers" ON)
set(_sendral_pch ${SENDRAL_PCH})
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_sendral_pch OFF)
endif()
set(SENDRAL_PCH_STD <algorithm> <functional> <map> <memory> <string> <vector>)
set(SENDRAL_PCH_QT <QApplication> <QByteArray> <QDateTime> <QDebug> <QDialog> <QDir> <QEvent>
    <QFile> <QFrame> <QHBoxLayout> <QHeaderView> <QIcon> <QKeyEvent> <QLabel> <QList>
    <QMap> <QMenu> <QModelIndex> <QMouseEvent> <QObject> <QPainter> <QPixmap> <QPointer>
    <QStandardItemModel> <QString> <QStringList> <QStyle> <QTimer> <QToolButton> <QVBoxLayout>
    <QWidget>)
set(SENDRAL_PCH_TEST <atomic> <chrono> <cstring> <mutex> <thread> <gtest/gtest.h>
    <gmock/gmock.h>)
# The Qt-free libraries' own: the standard headers most of their sources include.
set(SENDRAL_PCH_QT_FREE <atomic> <chrono> <condition_variable> <cstdint> <cstdio> <cstring>
    <deque> <mutex> <thread>)

# In <out>: <target> and every library whose compile options it gets (its own links, and what
# its libraries pass on to their users; a library's private links pass on nothing but a link).
function(_sendral_usage_closure out target)
  set(_seen "")
  set(_todo ${target})
  while(_todo)
    list(POP_FRONT _todo _t)
    if(_t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_t})
    if(NOT TARGET ${_t})
      continue()
    endif()
    set(_links "")
    if(_t STREQUAL target)
      get_target_property(_links ${_t} LINK_LIBRARIES)
    endif()
    get_target_property(_iface ${_t} INTERFACE_LINK_LIBRARIES)
    foreach(_l IN LISTS _links _iface)
      if(_l AND NOT _l MATCHES "NOTFOUND$" AND NOT _l MATCHES "^\\$<LINK_ONLY:")
        list(APPEND _todo ${_l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# True in <out> when <target> gets Qt's compile options.
function(_sendral_uses_qt out target)
  _sendral_usage_closure(_all ${target})
  set(_qt FALSE)
  foreach(_t IN LISTS _all)
    if(_t MATCHES "^Qt5::")
      set(_qt TRUE)
    endif()
  endforeach()
  set(${out} ${_qt} PARENT_SCOPE)
endfunction()

# True in <out> when <target> may be compiled with -pthread: some pkg-config libraries pass it on,
# and a library imported in a folder (PkgConfig::...) cannot be looked into from here.
function(_sendral_uses_pthread_flag out target)
  _sendral_usage_closure(_all ${target})
  set(_pthread FALSE)
  foreach(_t IN LISTS _all)
    if(NOT TARGET ${_t} AND _t MATCHES "::")
      set(_pthread TRUE)
    elseif(TARGET ${_t})
      get_target_property(_opts ${_t} INTERFACE_COMPILE_OPTIONS)
      if(_t STREQUAL target)
        get_target_property(_own ${_t} COMPILE_OPTIONS)
        list(APPEND _opts ${_own})
      endif()
      if("-pthread" IN_LIST _opts)
        set(_pthread TRUE)
      endif()
    endif()
  endforeach()
  set(${out} ${_pthread} PARENT_SCOPE)
endfunction()

# The target that owns one shared header: sendral_pch_qt (a library, for the client's code),
# sendral_pch_std (a library, for the Qt-free libraries), sendral_pch_test or sendral_pch_test_qt
# (programs made like the test programs).
function(_sendral_pch_owner name)
  if(TARGET ${name})
    return()
  endif()
  set(_main ${CMAKE_SOURCE_DIR}/cmake/PrecompiledHeaderOwner.cpp)
  set(_headers ${SENDRAL_PCH_STD})
  if(name STREQUAL "sendral_pch_qt")
    add_library(${name} STATIC ${_main})
  elseif(name STREQUAL "sendral_pch_std")
    add_library(${name} STATIC ${_main})
    list(APPEND _headers ${SENDRAL_PCH_QT_FREE})
  else()
    add_executable(${name} ${_main})
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock Threads::Threads)
    if(NOT SENDRAL_TEST_OPTIMIZE)
      target_compile_options(${name} PRIVATE -O0)
    endif()
    list(APPEND _headers ${SENDRAL_PCH_TEST})
  endif()
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  if(name MATCHES "^sendral_pch_(qt|test_qt)$")
    # Qt's headers and options, but of its definitions only those every Qt user has: GCC refuses
    # a header compiled with a definition its user lacks (QT_WIDGETS_LIB for a user of QtCore).
    find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets)
    target_link_libraries(${name} PRIVATE Qt5::Core)
    target_include_directories(${name} SYSTEM PRIVATE
      $<TARGET_PROPERTY:Qt5::Gui,INTERFACE_INCLUDE_DIRECTORIES>
      $<TARGET_PROPERTY:Qt5::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
    list(APPEND _headers ${SENDRAL_PCH_QT})
  endif()
  target_precompile_headers(${name} PRIVATE ${_headers})
endfunction()

# Gives a test program the shared header of its kind once its folder has linked it.
function(sendral_test_precompiled_header target)
  if(_sendral_pch)
    # A deferred call reads its arguments when it runs: the name is written into it now.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _sendral_test_pch_attach [[${target}]])")
  endif()
endfunction()
function(_sendral_test_pch_attach target)
  # A program without GoogleTest lacks the definition the header was compiled with.
  get_target_property(_links ${target} LINK_LIBRARIES)
  if(NOT "GTest::gtest" IN_LIST _links)
    return()
  endif()
  _sendral_uses_qt(_qt ${target})
  if(_qt)
    set(_owner sendral_pch_test_qt)
  else()
    set(_owner sendral_pch_test)
  endif()
  _sendral_pch_owner(${_owner})
  target_precompile_headers(${target} REUSE_FROM ${_owner})
endfunction()

# sendral_precompiled_headers(<folders...>): every library and program of these folders and their
# subfolders that uses Qt gets the shared Qt header; every library without Qt gets the standard
# library's. GCC would refuse that header to the programs without Qt (a few simulators and tools,
# compiled -fPIE, the header -fPIC) and to the few libraries compiled with -pthread (it defines
# _REENTRANT, which the standard headers read): they go without.
function(sendral_precompiled_headers)
  if(NOT _sendral_pch)
    return()
  endif()
  set(_dirs "")
  foreach(_d IN LISTS ARGN)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${_d}/CMakeLists.txt)
      list(APPEND _dirs ${CMAKE_SOURCE_DIR}/${_d})
    endif()
  endforeach()
  while(_dirs)
    list(POP_FRONT _dirs _d)
    get_property(_subs DIRECTORY ${_d} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_subs})
    get_property(_targets DIRECTORY ${_d} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_t IN LISTS _targets)
      get_target_property(_type ${_t} TYPE)
      get_target_property(_reuse ${_t} PRECOMPILE_HEADERS_REUSE_FROM)
      if(NOT _type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
         OR _reuse)
        continue()
      endif()
      _sendral_uses_qt(_qt ${_t})
      _sendral_uses_pthread_flag(_threads ${_t})
      if(_qt)
        _sendral_pch_owner(sendral_pch_qt)
        target_precompile_headers(${_t} REUSE_FROM sendral_pch_qt)
      elseif(NOT _type STREQUAL "EXECUTABLE" AND NOT _threads)
        _sendral_pch_owner(sendral_pch_std)
        target_precompile_headers(${_t} REUSE_FROM sendral_pch_std)
      endif()
    endforeach()
  endwhile()
endfunction()
