# The DOS program, TORVANE.EXE, from the game's routines and the DOS side of
# the seams (src/screen/dos, src/accounts/dos, src/shell/dos), with the
# toolchain of cmake/dos.cmake. Included by CMakeLists.txt in place of the
# hosted platforms' part; its tests run the program under DOSBox.
enable_language(ASM)

include(${CMAKE_CURRENT_LIST_DIR}/DosFlags.cmake)
add_compile_options("$<$<COMPILE_LANGUAGE:ASM>:-m16;-march=i386>")
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${TORVANE_DOS_CXX_FLAGS}>")
# No C library, no libgcc (its code is for 32-bit mode): the program's own
# start-up and memory routines (below) stand in for what it needs.
add_link_options(-m16 -nostdlib -static LINKER:-m,elf_i386 LINKER:--gc-sections LINKER:--build-id=none)

set(TORVANE_DOS_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/src/shell/dos/dos.ld)

# What every DOS program of the build links: the start-up, the memory
# routines and the door to the BIOS and DOS.
add_library(torvane_dos_runtime OBJECT
  src/shell/dos/start.S
  src/shell/dos/memory.cpp
  src/screen/dos/intcall.S
  src/screen/dos/bios.cpp
  src/screen/dos/dos_calls.cpp)
target_include_directories(torvane_dos_runtime PUBLIC src)

# torvane_dos_program(TARGET EXE OBJECTS...): links TARGET, an ELF file with
# its debug information, from the objects and the run-time, and makes the
# program EXE (a path) from it.
function(torvane_dos_program target exe)
  add_executable(${target} ${ARGN} $<TARGET_OBJECTS:torvane_dos_runtime>)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_options(${target} PRIVATE -T ${TORVANE_DOS_LINKER_SCRIPT}
                      LINKER:-Map=$<TARGET_FILE:${target}>.map LINKER:--no-warn-rwx-segments)
  set_target_properties(${target} PROPERTIES SUFFIX .elf LINK_DEPENDS ${TORVANE_DOS_LINKER_SCRIPT})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}> ${exe}
    COMMENT "Making ${exe}" VERBATIM)
endfunction()

# The game: the routines every platform shares, the DOS side of the seams.
file(GLOB TORVANE_DOS_ACCOUNT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/accounts/dos/*.cpp)
add_library(torvane_dos_game OBJECT
  ${TORVANE_CORE_SOURCES}
  ${TORVANE_DOS_ACCOUNT_SOURCES}
  src/shell/dos/main.cpp
  src/screen/dos/terminal.cpp
  src/screen/dos/breaks.S
  src/screen/dos/stack.cpp
  src/screen/dos/routines.cpp)
target_include_directories(torvane_dos_game PUBLIC src)

# Two links: the first with an empty table of the routines' names, from
# whose symbols the table is made; the second, TORVANE.EXE, with it. The
# table lies behind the code, so the routines stay where they were, which
# the second link checks.
set(TORVANE_DOS_NO_ROUTINES ${CMAKE_BINARY_DIR}/no_routines.cpp)
set(TORVANE_DOS_ROUTINES ${CMAKE_BINARY_DIR}/routines_table.cpp)
set(TORVANE_DOS_ROUTINES_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/DosRoutines.cmake)
add_custom_command(OUTPUT ${TORVANE_DOS_NO_ROUTINES}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${TORVANE_DOS_NO_ROUTINES} -P ${TORVANE_DOS_ROUTINES_SCRIPT}
  DEPENDS ${TORVANE_DOS_ROUTINES_SCRIPT} VERBATIM)
torvane_dos_program(torvane_dos_unnamed ${CMAKE_BINARY_DIR}/UNNAMED.EXE
  $<TARGET_OBJECTS:torvane_dos_game> ${TORVANE_DOS_NO_ROUTINES})
add_custom_command(OUTPUT ${TORVANE_DOS_ROUTINES}
  COMMAND ${CMAKE_COMMAND} -DREADELF=${CMAKE_READELF} -DINPUT=$<TARGET_FILE:torvane_dos_unnamed>
          -DOUTPUT=${TORVANE_DOS_ROUTINES} -P ${TORVANE_DOS_ROUTINES_SCRIPT}
  DEPENDS torvane_dos_unnamed ${TORVANE_DOS_ROUTINES_SCRIPT}
  COMMENT "Listing the routines that the run-time stop's report names" VERBATIM)
torvane_dos_program(torvane_dos ${CMAKE_BINARY_DIR}/TORVANE.EXE
  $<TARGET_OBJECTS:torvane_dos_game> ${TORVANE_DOS_ROUTINES})
set_target_properties(torvane_dos PROPERTIES OUTPUT_NAME TORVANE)
add_custom_command(TARGET torvane_dos POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DREADELF=${CMAKE_READELF} -DINPUT=$<TARGET_FILE:torvane_dos_unnamed>
          -DCHECK=$<TARGET_FILE:torvane_dos> -P ${TORVANE_DOS_ROUTINES_SCRIPT}
  VERBATIM)

include(cmake/PackagingDos.cmake)

if(TORVANE_TESTS)
  enable_testing()
  add_subdirectory(tests/dos)
endif()
if(TORVANE_BENCH)
  add_subdirectory(bench/dos)
endif()
