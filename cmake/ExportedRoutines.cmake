# Writes the list of the names the run-time stop's report can show: every
# routine the game's own objects define, and the program's entry. The C++
# library's templates they instantiate stay unexported, and so does all of
# the C++ run-time linked into the program. FORMAT "list" writes the Linux
# linker's dynamic list, "def" a Windows module-definition file.
#   cmake -DNM=nm -DOUTPUT=list [-DFORMAT=list|def] -P ExportedRoutines.cmake -- OBJECT_OR_ARCHIVE...
set(inputs)
set(after_dashes FALSE)
foreach(i RANGE ${CMAKE_ARGC})
  if(after_dashes AND DEFINED CMAKE_ARGV${i})
    list(APPEND inputs "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(after_dashes TRUE)
  endif()
endforeach()

execute_process(COMMAND "${NM}" --defined-only --extern-only ${inputs}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not list the symbols of ${inputs}")
endif()

string(REPLACE "\n" ";" lines "${symbols}")
# The entry point: the outermost frame of the program's own in every report.
if(FORMAT STREQUAL "def")
  set(names mainCRTStartup)
else()
  set(names _start)
endif()
foreach(line IN LISTS lines)
  # "ADDRESS TYPE NAME": T for code, W for code that may be defined twice
  # (inline routines and template instances).
  if(line MATCHES "^[0-9a-fA-F]+ [TW] (.+)$")
    set(name "${CMAKE_MATCH_1}")
    # Names in std and __gnu_cxx are the C++ library's, not the game's.
    if(NOT name MATCHES "^_ZN?K?(St|9__gnu_cxx)")
      list(APPEND names "${name}")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)

if(FORMAT STREQUAL "def")
  set(text "EXPORTS\n")
  foreach(name IN LISTS names)
    string(APPEND text "  ${name}\n")
  endforeach()
else()
  set(text "{\n")
  foreach(name IN LISTS names)
    string(APPEND text "  ${name};\n")
  endforeach()
  string(APPEND text "};\n")
endif()
file(WRITE "${OUTPUT}" "${text}")
