// The run-time stop's call stack on Linux: glibc's backtrace, and the
// routines' exported names as dladdr gives them.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // dladdr
#endif
#include "screen/stack.h"

#include <dlfcn.h>
#include <execinfo.h>

#include "screen/hosted/frames.h"

StopFrames capture_frames(void* where) {
    void* frames[64];
    int n = backtrace(frames, 64);
    return frames_from(where, frames, n);
}

// The routine is looked up one byte back, since a call to a routine that does
// not return can be a routine's last instruction.
uintptr_t frame_offset(void* address, Text& name) {
    Dl_info info{};
    name.clear();
    if (dladdr(static_cast<char*>(address) - 1, &info) == 0 || info.dli_fbase == nullptr) {
        return reinterpret_cast<uintptr_t>(address);
    }
    if (info.dli_sname != nullptr) name = demangled(info.dli_sname);
    return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_fbase);
}
