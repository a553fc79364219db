// The run-time stop's call stack on DOS: the chain of saved frame pointers
// (the program is built with them), and the routines' names from the table
// the build embeds in the program (routines.h).
#include "screen/stack.h"

#include <cstdint>

#include "screen/dos/routines.h"

// The stack's bounds, from the linker script.
extern "C" char __stack_bottom[];
extern "C" char __stack_top[];

namespace {

// A frame as the 16-bit code keeps it: the caller's frame pointer, then the
// 32-bit return address of calll.
struct Frame {
    const Frame* caller;
    std::uint32_t return_address;
};

bool on_stack(const Frame* frame) {
    auto at = reinterpret_cast<std::uintptr_t>(frame);
    return at >= reinterpret_cast<std::uintptr_t>(__stack_bottom) &&
           at + sizeof(Frame) <= reinterpret_cast<std::uintptr_t>(__stack_top);
}

}  // namespace

StopFrames capture_frames(void* where) {
    void* walked[STOP_FRAMES];
    std::size_t count = 0;
    auto frame = static_cast<const Frame*>(__builtin_frame_address(0));
    // The outermost frame pointer is 0 (the start-up clears it); each caller's
    // frame lies above its callee's.
    while (count < STOP_FRAMES && on_stack(frame) && frame->return_address != 0) {
        walked[count++] =
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(frame->return_address));
        if (frame->caller <= frame) break;
        frame = frame->caller;
    }
    return frames_from(where, walked, static_cast<int>(count));
}

// The offset is the address in the program's segment, as the link map and
// nm show it. The routine is looked up one byte back, since a call to a
// routine that does not return can be a routine's last instruction.
uintptr_t frame_offset(void* address, Text& name) {
    auto at = reinterpret_cast<std::uintptr_t>(address);
    name = routine_name(static_cast<std::uint16_t>(at - 1));
    return at;
}
