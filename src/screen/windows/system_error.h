// The run-time stop for a failed Windows call: the system's error code mapped
// to the codes the report numbers, as errno is on Linux.
#pragma once

#include "screen/runtime.h"

// The report's code for a Windows error code (GetLastError), and whether it
// is one without a message of its own ("Unknown Run-Time error").
struct StopCode {
    int code;
    bool unknown;
};
StopCode stop_code_for(unsigned long error);

// Raises the run-time stop for a failed Windows call, located at the routine
// that called this.
[[noreturn]] void windows_error(unsigned long error);
