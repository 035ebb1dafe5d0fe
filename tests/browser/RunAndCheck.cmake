# Runs a program (the words after "--") and checks how it ends: its exit code must be
# EXPECT_CODE and its output must match EXPECT_OUTPUT, with nothing on either stream that tells
# of a crash or an X error.
#   cmake -DEXPECT_CODE=1 -DEXPECT_OUTPUT=<regex> -P RunAndCheck.cmake -- program args...

set(_command)
set(_after_dashes FALSE)
math(EXPR _last "${CMAKE_ARGC} - 1")
foreach(_i RANGE 1 ${_last})
  if(_after_dashes)
    list(APPEND _command "${CMAKE_ARGV${_i}}")
  elseif(CMAKE_ARGV${_i} STREQUAL "--")
    set(_after_dashes TRUE)
  endif()
endforeach()
if(NOT _command)
  message(FATAL_ERROR "no program given after --")
endif()

execute_process(COMMAND ${_command}
                RESULT_VARIABLE _code
                OUTPUT_VARIABLE _out
                ERROR_VARIABLE _err)
message("${_out}")
message("${_err}")
if(NOT _code STREQUAL "${EXPECT_CODE}")
  message(FATAL_ERROR "the program ended with ${_code}, not ${EXPECT_CODE}")
endif()
if(NOT _out MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "the output does not match: ${EXPECT_OUTPUT}")
endif()
foreach(_stream _out _err)
  if(${_stream} MATCHES "ERROR|XCB error|runtime error|Segmentation|AddressSanitizer")
    message(FATAL_ERROR "the program reported a fault: ${CMAKE_MATCH_0}")
  endif()
endforeach()
