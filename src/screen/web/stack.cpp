// The run-time stop's call stack in the browser: the engine's own stack
// trace, whose WebAssembly frames give each call's offset in torvane.wasm and
// the routine's name from the module's name section.
#include "screen/stack.h"

#include <emscripten.h>

#include "screen/hosted/frames.h"

namespace {

constexpr int MAX_FRAMES = 64;
// A routine's name and its end: the first 255 characters are kept, as Text
// keeps them.
constexpr int NAME_BYTES = 256;

// The offsets and names of the WebAssembly frames active now, innermost
// first: offsets into `offsets`, each name into NAME_BYTES bytes of `names`.
EM_JS(int, engine_stack, (unsigned* offsets, char* names, int max, int name_bytes),
      { return Module.torvaneStack(offsets, names, max, name_bytes); });

// The last walk, whose names the report looks up by the frames' offsets.
struct Walk {
    unsigned offsets[MAX_FRAMES];
    char names[MAX_FRAMES][NAME_BYTES];
    int count = 0;
};
Walk last_walk;

}  // namespace

StopFrames capture_frames(void* where) {
    last_walk.count = engine_stack(last_walk.offsets, last_walk.names[0], MAX_FRAMES, NAME_BYTES);
    void* walked[MAX_FRAMES];
    for (int i = 0; i < last_walk.count; ++i) {
        walked[i] = reinterpret_cast<void*>(static_cast<uintptr_t>(last_walk.offsets[i]));
    }
    return frames_from(where, walked, last_walk.count);
}

uintptr_t frame_offset(void* address, Text& name) {
    auto offset = reinterpret_cast<uintptr_t>(address);
    // The module's name section holds the names demangled already.
    name.clear();
    for (int i = 0; i < last_walk.count; ++i) {
        if (last_walk.offsets[i] == offset) name = Text(last_walk.names[i]);
    }
    return offset;
}
