// The few DOS and BIOS services that more than one part of the DOS program
// uses, over the one door (intcall), and the program's segments.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/dos/bios.h"

// Writes `count` bytes to a DOS handle (int 21h function 40h); false if DOS
// refused or wrote fewer.
bool dos_write(std::uint16_t handle, const char* data, std::size_t count);

// Ends the process with `status` (int 21h function 4Ch).
[[noreturn]] void dos_exit(std::uint8_t status);

// An interrupt vector, as int 21h functions 35h and 25h get and set it.
struct FarPointer {
    std::uint16_t offset;
    std::uint16_t segment;
};
FarPointer get_vector(std::uint8_t number);
void set_vector(std::uint8_t number, FarPointer to);

// Memory outside the program's segment (video memory, the BIOS data area),
// reached through fs as the kernel's boot code does: g++ has no address
// spaces in C++.
inline void set_fs(std::uint16_t segment) {
    asm volatile("movw %0, %%fs" : : "rm"(segment) : "memory");
}
inline std::uint16_t program_segment() {
    std::uint16_t segment;
    asm("movw %%ds, %0" : "=rm"(segment));
    return segment;
}
inline std::uint8_t rdfs8(std::uint16_t address) {
    std::uint8_t value;
    asm volatile("movb %%fs:(%1), %0" : "=q"(value) : "r"(std::uint32_t{address}) : "memory");
    return value;
}
inline std::uint16_t rdfs16(std::uint16_t address) {
    std::uint16_t value;
    asm volatile("movw %%fs:(%1), %0" : "=r"(value) : "r"(std::uint32_t{address}) : "memory");
    return value;
}
inline void wrfs16(std::uint16_t value, std::uint16_t address) {
    asm volatile("movw %0, %%fs:(%1)" : : "r"(value), "r"(std::uint32_t{address}) : "memory");
}
