# sendral_test_program(<target>)
# What every test program's own sources get, once its libraries are linked: no optimisation when
# SENDRAL_TEST_OPTIMIZE is off, and the shared precompiled header of its kind (see
# SendralBuildSpeed.cmake).
function(sendral_test_program target)
  if(NOT SENDRAL_TEST_OPTIMIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
  sendral_test_precompiled_header(${target})
  _sendral_moc_only_where_needed(${target})
  # A fixture in an anonymous namespace is the base of its cases' classes; GCC warns of that when
  # the fixture stands in an included file, which in a unity build every source is.
  if(SENDRAL_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# A test program none of whose sources (nor the header beside each) declares a Qt meta-object
# gets no moc step: otherwise the build scans it and compiles an empty generated source with the
# program's precompiled header (about 1.4 s each on 2 cores, for half the Qt test programs). A
# meta-object missed here fails the link, never a test.
function(_sendral_moc_only_where_needed target)
  get_target_property(_automoc ${target} AUTOMOC)
  if(NOT _automoc)
    return()
  endif()
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  foreach(_s IN LISTS _sources)
    if(_s MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(_p ${_s} ABSOLUTE BASE_DIR ${_dir})
    set(_files ${_p})
    if(_p MATCHES "\\.cpp$")
      string(REGEX REPLACE "\\.cpp$" ".h" _h ${_p})
      list(APPEND _files ${_h})
    endif()
    foreach(_f IN LISTS _files)
      if(EXISTS ${_f})
        file(STRINGS ${_f} _hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|\\.moc\"|\"moc_")
        if(_hits)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# sendral_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#                  [TIMEOUT <seconds>] [SHARDS <n>])
# Builds one GoogleTest program, linked with the shared tests/support library, and registers it
# with CTest as one test that runs all its cases in one process, or as SHARDS tests
# <name>.1of<n>, <name>.2of<n>, ... that each run their share of the cases (GoogleTest's
# GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX), so that a long program keeps several cores busy.
# Starting a test program costs far more than most of its cases (the dynamic loader, the
# sanitizers' start, QApplication and its fonts), so the cases share one start. Each program
# writes GoogleTest's report of its cases to <build>/test-reports/<test>.json, from which
# scripts/test.sh counts and names the cases. One case by hand: the program with
# --gtest_filter, or GTEST_FILTER=<Suite.Case> ctest -R <name>. Tests of Qt-free code get the
# label "sdk" so that the sanitized build can select them.
function(sendral_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT;SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} test_support GTest::gtest GTest::gmock
                                           GTest::gtest_main Threads::Threads)
  # The limit of one case only ends a hung test. Sanitized code runs several times slower, and
  # the sanitized suite runs on a machine as loaded as the normal one: there its end-to-end
  # cases take close to two minutes, so their limit grows with them. A program's limit is five
  # cases' worth: a hung case fails the program, whose output names the case that never ended.
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(SENDRAL_SANITIZE OR SENDRAL_TSAN)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 5")
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * 5")
  # Tests find the source tree through SENDRAL_TEST_SOURCE_DIR; Qt tests run offscreen and read
  # the resources of the source tree (installed programs never do).
  target_compile_definitions(${T_NAME} PRIVATE SENDRAL_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  sendral_test_program(${T_NAME})
  # Under ThreadSanitizer every program reads the suppressions of Qt's hand-overs.
  if(SENDRAL_TSAN)
    target_sources(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/TsanOptions.cpp)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/support/TsanOptions.cpp
      TARGET_DIRECTORY ${T_NAME}
      PROPERTIES COMPILE_DEFINITIONS
                 "SENDRAL_TSAN_SUPPRESSIONS=\"${CMAKE_SOURCE_DIR}/scripts/tsan.supp\"")
  endif()
  if(NOT T_LABELS)
    set(T_LABELS client)
  endif()
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  foreach(_i RANGE 1 ${T_SHARDS})
    set(_test ${T_NAME})
    set(_env "QT_QPA_PLATFORM=offscreen;SENDRAL_TEST_RESOURCES_FROM_SOURCE=1")
    if(T_SHARDS GREATER 1)
      set(_test ${T_NAME}.${_i}of${T_SHARDS})
      math(EXPR _index "${_i} - 1")
      list(APPEND _env "GTEST_TOTAL_SHARDS=${T_SHARDS}" "GTEST_SHARD_INDEX=${_index}")
    endif()
    list(APPEND _env "GTEST_OUTPUT=json:${CMAKE_BINARY_DIR}/test-reports/${_test}.json")
    add_test(NAME ${_test} COMMAND ${T_NAME})
    # The shards of a long program start first, so that no long program is left running alone
    # at the end while the other cores idle.
    set_tests_properties(${_test} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                         ENVIRONMENT "${_env}" COST ${T_SHARDS})
  endforeach()
endfunction()

# sendral_add_fuzzer(NAME <name> SOURCES <files...> LIBS <targets...>)
# Only built in the clang fuzzing configuration (SENDRAL_FUZZ=ON); scripts/test.sh runs every
# program named fuzz_* for a bounded time. Every driver gets the shared sanitizer settings.
function(sendral_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT SENDRAL_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz/SanitizerOptions.cpp)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  add_dependencies(fuzzers ${F_NAME})
endfunction()


# sendral_add_resources(<target> <qrc> [DEPENDS <files...>])
# Compiles a Qt resource file into the target as AUTORCC would, but without the global object
# through which rcc's output registers the resources when the library is loaded: the libraries
# register theirs when a program asks (Q_INIT_RESOURCE in each folder's init function), and
# libVantora.so runs nothing of its own at load or unload. The files the .qrc names are read
# from it (rcc --list); a .qrc generated at build time names them in DEPENDS.
function(sendral_add_resources target qrc)
  cmake_parse_arguments(R "" "" "DEPENDS" ${ARGN})
  get_filename_component(_qrc ${qrc} ABSOLUTE)
  get_filename_component(_name ${qrc} NAME_WE)
  set(_deps ${R_DEPENDS})
  if(EXISTS ${_qrc})
    get_target_property(_rcc Qt5::rcc IMPORTED_LOCATION)
    execute_process(COMMAND ${_rcc} --list ${_qrc} OUTPUT_VARIABLE _listed
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" _listed "${_listed}")
    list(APPEND _deps ${_listed})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_qrc})
  endif()
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/qrc_${_name}.cpp)
  set(_strip ${CMAKE_SOURCE_DIR}/cmake/StripRccInitializer.cmake)
  add_custom_command(OUTPUT ${_out}
    COMMAND Qt5::rcc --name ${_name} --output ${_out}.rcc ${_qrc}
    COMMAND ${CMAKE_COMMAND} -DIN=${_out}.rcc -DOUT=${_out} -P ${_strip}
    DEPENDS ${_qrc} ${_deps} ${_strip}
    COMMENT "Compiling the resources ${_name}"
    VERBATIM)
  # Data only: loading a precompiled header would take longer than compiling it.
  set_source_files_properties(${_out} PROPERTIES SKIP_AUTOGEN ON SKIP_PRECOMPILE_HEADERS ON
                                           SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE ${_out})
endfunction()

# sendral_test_temp_folders()
# Gives every CTest test registered so far a temporary folder of its own, TMPDIR=
# <build>/test-tmp/<test> (a shard has its own): programs that ctest runs at once never meet in
# what they make under TMPDIR, such as the per-user private folder with its fixed file names.
# CTest makes the folders when it reads the tests, before any runs, from a file it includes after
# every test is known (a folder of its own added last: CTest reads a folder's includes before its
# tests). Called once, after the last test is registered.
function(sendral_test_temp_folders)
  _sendral_tests_under(${CMAKE_SOURCE_DIR} _tests)
  set(_script "# Written by sendral_test_temp_folders (cmake/SendralHelpers.cmake).\n")
  foreach(_test IN LISTS _tests)
    set(_folder "${CMAKE_BINARY_DIR}/test-tmp/${_test}")
    string(APPEND _script "file(MAKE_DIRECTORY [==[${_folder}]==])\n"
           "set_tests_properties([==[${_test}]==] PROPERTIES ENVIRONMENT_MODIFICATION "
           "[==[TMPDIR=set:${_folder}]==])\n")
  endforeach()
  set(SENDRAL_TEST_TEMP_SCRIPT ${CMAKE_BINARY_DIR}/test-tmp.cmake)
  file(WRITE ${SENDRAL_TEST_TEMP_SCRIPT} "${_script}")
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/support/temp ${CMAKE_BINARY_DIR}/tests/support/temp)
endfunction()

# The tests of a folder and of every folder under it, into the list named by `out`.
function(_sendral_tests_under dir out)
  get_property(_all DIRECTORY ${dir} PROPERTY TESTS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub IN LISTS _subdirs)
    _sendral_tests_under(${_sub} _found)
    list(APPEND _all ${_found})
  endforeach()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()
