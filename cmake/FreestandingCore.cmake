# The check that keeps the game's routines fit for DOS: every core source
# compiles with the DOS build's flags (16-bit, freestanding, no exceptions,
# no RTTI, warnings as errors), and the objects together need of the outside
# only the platform's seams and memcpy, memset, memmove and memcmp: no heap,
# no C++ run-time, no unwinding, no 64-bit division from libgcc, no C library.
# Nor does any core file hold an #if: the same source serves every platform.
#
#   cmake -DCXX=g++ -DNM=nm -DSOURCE_DIR=... -DWORK_DIR=... -DSOURCES="a.cpp;b.cpp"
#         -P FreestandingCore.cmake
#
# Where the compiler cannot build 16-bit code (g++-multilib missing) it
# says so and ends with status 0; the test's SKIP_REGULAR_EXPRESSION on that
# message has ctest count it as skipped. (From CMake 3.29 a script can end
# with a status of its own, such as the skip status 77, which would be
# plainer; Debian 12 has 3.25, where a script can end only with 0, or 1 by
# message(FATAL_ERROR).)

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/DosFlags.cmake)
set(DOS_FLAGS -std=c++20 ${TORVANE_DOS_CXX_FLAGS} -Wall -Wextra -Wpedantic -Werror)

# What a platform provides: the seams the game's routines call, by name.
set(SEAMS
  end_program raise_stop clock_seed capture_frames frame_offset
  account_name_allowed write_account_file read_account_file
  memcpy memset memmove memcmp)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

file(WRITE ${WORK_DIR}/probe.cpp "#include <cstdint>\nstd::uint16_t probe;\n")
execute_process(COMMAND ${CXX} ${DOS_FLAGS} -c ${WORK_DIR}/probe.cpp -o ${WORK_DIR}/probe.o
                RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
if(NOT probe_result EQUAL 0)
  message("${CXX} cannot build 16-bit code here (g++-multilib missing): skipped")
  return()
endif()

set(failed FALSE)

# The core's headers, besides the sources: each compiles on its own too,
# the list of the platform's seams among them.
file(GLOB HEADERS RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/src/rules/*.h ${SOURCE_DIR}/src/shell/*.h
  ${SOURCE_DIR}/src/screen/*.h ${SOURCE_DIR}/src/accounts/*.h)

foreach(file IN LISTS SOURCES HEADERS)
  file(STRINGS ${SOURCE_DIR}/${file} conditionals REGEX "^[ \t]*#[ \t]*(if|ifdef|ifndef|elif)([ \t]|$)")
  if(conditionals)
    message("${file}: a conditional, where the core is one source for every platform: ${conditionals}")
    set(failed TRUE)
  endif()
endforeach()

set(objects)
foreach(file IN LISTS SOURCES HEADERS)
  string(MAKE_C_IDENTIFIER ${file} name)
  set(input ${SOURCE_DIR}/${file})
  if(file MATCHES "\\.h$")
    set(input ${WORK_DIR}/${name}.cpp)
    file(WRITE ${input} "#include \"${SOURCE_DIR}/${file}\"\n")
  endif()
  execute_process(
    COMMAND ${CXX} ${DOS_FLAGS} -I${SOURCE_DIR}/src -c ${input} -o ${WORK_DIR}/${name}.o
    RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message("${file} does not compile for DOS:\n${errors}")
    set(failed TRUE)
  else()
    list(APPEND objects ${WORK_DIR}/${name}.o)
  endif()
endforeach()

# What the objects define among themselves, then what they need from outside.
execute_process(COMMAND ${NM} --defined-only --format=posix ${objects}
                OUTPUT_VARIABLE defined_text RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on the core's objects")
endif()
string(REGEX MATCHALL "\n[^ \n:]+ [A-Za-z]" defined_lines "\n${defined_text}")
set(defined)
foreach(line IN LISTS defined_lines)
  string(REGEX REPLACE "^\n([^ ]+) .*" "\\1" symbol "${line}")
  list(APPEND defined ${symbol})
endforeach()

foreach(object IN LISTS objects)
  execute_process(COMMAND ${NM} --undefined-only --format=posix ${object}
                  OUTPUT_VARIABLE undefined_text)
  string(REGEX MATCHALL "[^ \n]+ U" undefined_lines "${undefined_text}")
  foreach(line IN LISTS undefined_lines)
    string(REGEX REPLACE " U$" "" symbol "${line}")
    if(symbol IN_LIST defined)
      continue()
    endif()
    # The routine's name: the C name itself, or the mangled name's first
    # identifier (_Z, its length, the name).
    set(routine ${symbol})
    if(symbol MATCHES "^_Z([0-9]+)")
      set(length ${CMAKE_MATCH_1})
      string(LENGTH "_Z${length}" start)
      string(SUBSTRING ${symbol} ${start} ${length} routine)
    endif()
    if(NOT routine IN_LIST SEAMS)
      get_filename_component(object_name ${object} NAME)
      message("${object_name} needs ${symbol}, which is none of the platform's seams")
      set(failed TRUE)
    endif()
  endforeach()
endforeach()

if(failed)
  message(FATAL_ERROR "The game's routines are not freestanding")
endif()
list(LENGTH SOURCES source_count)
list(LENGTH HEADERS header_count)
message("${source_count} sources and ${header_count} headers of the core build freestanding")
