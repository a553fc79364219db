// The shared DOS services: writes to a handle, the process's end and the
// interrupt vectors.
#include "screen/dos/dos_calls.h"

#include <cstdint>

bool dos_write(std::uint16_t handle, const char* data, std::size_t count) {
    biosregs r;
    initregs(&r);
    r.ah = 0x40;
    r.bx = handle;
    // A count over 65535 is cut here and then reported as false: 65537 asks for 1 byte, and ax = 1
    // differs from count.
    r.cx = static_cast<std::uint16_t>(count);
    // Only the offset is passed; ds from initregs supplies the segment, so the data must lie in
    // the program's segment.
    r.dx = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(data));
    intcall(0x21, &r, &r);
    return (r.eflags & X86_EFLAGS_CF) == 0 && r.ax == count;
}

void dos_exit(std::uint8_t status) {
    biosregs r;
    initregs(&r);
    r.ah = 0x4C;
    r.al = status;
    intcall(0x21, &r, nullptr);
    __builtin_unreachable();
}

FarPointer get_vector(std::uint8_t number) {
    biosregs r;
    initregs(&r);
    r.ah = 0x35;
    r.al = number;
    intcall(0x21, &r, &r);
    // Function 35h returns the vector in es:bx.
    return {r.bx, r.es};
}

void set_vector(std::uint8_t number, FarPointer to) {
    biosregs r;
    initregs(&r);
    r.ah = 0x25;
    r.al = number;
    // Must follow initregs, which would reset ds; function 25h takes the new vector in ds:dx.
    r.ds = to.segment;
    r.dx = to.offset;
    intcall(0x21, &r, nullptr);
}
