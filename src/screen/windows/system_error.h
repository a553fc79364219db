// The run-time stop for a failed Windows call: the system's error code mapped
// to the codes the report numbers, as errno is on Linux.
#pragma once

#include "screen/runtime.h"

// Raises the run-time stop for a failed Windows call, its code (GetLastError)
// mapped to the report's, located at `where`: the return address into the
// routine that made the call.
[[noreturn]] void windows_error_at(unsigned long error, void* where);

// The same, located at the routine that called this.
[[noreturn]] void windows_error(unsigned long error);
