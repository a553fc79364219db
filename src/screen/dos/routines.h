// The routines' names of the DOS program, for the run-time stop's report: a
// table that the build generates from the linked program's symbols and
// links into a second, final link (cmake/DosRoutines.cmake).
#pragma once

#include <cstdint>

#include "screen/text.h"

// One routine: where its code starts, and where its name starts in the names.
struct RoutineEntry {
    std::uint16_t start;
    std::uint16_t name;
};

// The table, sorted by start, and the names, each ended by a NUL.
extern "C" const RoutineEntry torvane_routines[];
extern "C" const std::uint16_t torvane_routine_count;
extern "C" const char torvane_routine_names[];

// The name of the routine whose code holds `address`, or empty.
Text routine_name(std::uint16_t address);
