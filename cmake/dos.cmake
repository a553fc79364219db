# Building the MS-DOS program on Debian with its own g++ in 16-bit mode:
#   cmake -S . -B build-dos -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/dos.cmake
# The compiler emits 32-bit instructions with operand and address size
# prefixes that a 386 runs in real mode, as the Linux kernel's real-mode boot
# code is built. The headers are the 32-bit ones of g++-multilib; nothing of
# the hosted library and nothing of libgcc (32-bit-mode code) is linked: the
# program brings its own start-up, memory routines and linker script (see
# src/shell/dos/).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(TORVANE_DOS ON)
# Debian's hardening flags (stack protector, fortified library calls, PIE)
# need the hosted run-time, which a DOS program has none of.
set(TORVANE_HARDEN OFF CACHE BOOL "Build with Debian's hardening flags (optimised builds)")

set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)

# No hosted run-time to link a probe program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The flags every DOS object needs are the build's own (cmake/DosProgram.cmake), so
# that a CMAKE_CXX_FLAGS of the command line (-Werror) adds to them. Size
# first, for one 64 KB segment, in every build type; the debug information
# stays in the ELF file beside the program.
foreach(config RELWITHDEBINFO DEBUG)
  set(CMAKE_CXX_FLAGS_${config} "-g" CACHE STRING "")
endforeach()
foreach(config RELEASE MINSIZEREL)
  set(CMAKE_CXX_FLAGS_${config} "" CACHE STRING "")
endforeach()

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
