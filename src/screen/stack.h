// The call stack of the run-time stop: captured where a stop is raised and
// named in its report. Platform seam: one implementation for each platform.
#pragma once

#include <cstdint>

#include "screen/runtime.h"

// The return addresses of the calls active now, from `where` (the return
// address into the routine that failed) outwards; the stop's own machinery
// is left out. A platform that cannot walk its stack gives `where` alone.
StopFrames capture_frames(void* where);

// Offset of a return address within the executable it was loaded from, and
// the name of the routine that holds the call (its first 255 characters),
// or empty where unknown.
uintptr_t frame_offset(void* address, Text& name);
