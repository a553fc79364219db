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

// The frames of a walk of `count` return addresses, from `where` outwards;
// the whole walk behind `where` if the walk does not hold it.
inline StopFrames frames_from(void* where, void* const* walked, int count) {
    StopFrames result;
    int first = 0;
    while (first < count && walked[first] != where) ++first;
    if (first == count) {
        result.push_back(where);
        first = 0;
    }
    for (int i = first; i < count; ++i) result.push_back(walked[i]);
    return result;
}
