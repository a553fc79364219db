# The compiler's flags for the DOS program's C++ code, in one list for the
# DOS build (cmake/DosProgram.cmake) and for the check that the game's routines
# build as for DOS (cmake/FreestandingCore.cmake).
#
# -m16 and -march=i386: real-mode code for a 386. No exceptions, no RTTI, no
# unwind tables, no stack protector, no guards on static locals, no atexit
# registrations of destructors (global destructors never run), no position
# independence. The stack stays 4-byte aligned, as the start-up leaves it;
# no library call is made up for a loop; no integer register is used for
# floating point. The frame pointer stays: the run-time stop walks the
# frames to name the callers. -Os: the smallest code.
set(TORVANE_DOS_CXX_FLAGS
  -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector -fno-threadsafe-statics
  -fno-use-cxa-atexit -ffunction-sections -fdata-sections -mgeneral-regs-only
  -mpreferred-stack-boundary=2 -fno-tree-loop-distribute-patterns -fcf-protection=none
  -fno-omit-frame-pointer)
