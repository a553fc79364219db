// What the hosted platforms' call stacks and reports share (Linux and
// Windows): a routine's name as the source spells it, and the report as a
// string.
#pragma once

#include <string>

#include "screen/runtime.h"

// The name of a routine from its mangled (exported) name; the name itself
// where it is no C++ name.
std::string demangled(const char* name);

// The whole report of the run-time stop, as it goes to standard output.
std::string stop_report(const RunTimeStop& stop);
