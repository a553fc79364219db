// The run-time stop's call stack in the browser: the engine's own stack
// trace, whose WebAssembly frames give each call's offset in torvane.wasm and
// the routine's name from the module's name section.
#include "screen/stack.h"

#include <emscripten.h>

#include <cstddef>
#include <map>
#include <string>

#include "screen/hosted/frames.h"

namespace {

constexpr int MAX_FRAMES = 64;
// The longest routine name kept; a longer one is cut there.
constexpr int NAME_BYTES = 256;

// The offsets and names of the WebAssembly frames active now, innermost
// first: offsets into `offsets`, each name into NAME_BYTES bytes of `names`.
EM_JS(int, engine_stack, (unsigned* offsets, char* names, int max, int name_bytes),
      { return Module.torvaneStack(offsets, names, max, name_bytes); });

// The routines' names by the offsets of the calls seen in walks so far.
std::map<uintptr_t, std::string>& names_by_offset() {
    static std::map<uintptr_t, std::string> names;
    return names;
}

}  // namespace

StopFrames capture_frames(void* where) {
    unsigned offsets[MAX_FRAMES];
    static char names[MAX_FRAMES][NAME_BYTES];
    int n = engine_stack(offsets, names[0], MAX_FRAMES, NAME_BYTES);
    void* walked[MAX_FRAMES];
    for (int i = 0; i < n; ++i) {
        walked[i] = reinterpret_cast<void*>(static_cast<uintptr_t>(offsets[i]));
        names_by_offset()[offsets[i]] = names[i];
    }
    return frames_from(where, walked, n);
}

uintptr_t frame_offset(void* address, Text& name) {
    auto offset = reinterpret_cast<uintptr_t>(address);
    auto known = names_by_offset().find(offset);
    // The module's name section holds the names demangled already.
    name = known == names_by_offset().end() ? Text() : Text(known->second);
    return offset;
}
