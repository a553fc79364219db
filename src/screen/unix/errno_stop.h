// The run-time stop for a failed system call on Linux: errno mapped to the
// report's codes.
#pragma once

// Raises the run-time stop for a failed system call, mapping errno to a code.
[[noreturn]] void io_error(int err);
