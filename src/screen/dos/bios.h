// The one door to the BIOS and to DOS: every service call of the DOS program
// goes through intcall() on a biosregs record that initregs() prepared. The
// door is also a seam: the tests put a model of DOS behind it and run the DOS
// file logic natively.
#pragma once

#include <cstdint>

// The carry flag, which BIOS and DOS services set on failure, and the
// interrupt flag, which stays set across a call so that the timer and the
// keyboard go on working while a service waits.
inline constexpr std::uint32_t X86_EFLAGS_CF = 0x00000001;
inline constexpr std::uint32_t X86_EFLAGS_IF = 0x00000200;

// The registers an interrupt call reads and writes: the same bytes seen as
// 32-bit, 16-bit and 8-bit registers, laid out in the order of the pushes and
// pops of intcall (PUSHAD's order, then the segments, then EFLAGS).
struct biosregs {
    __extension__ union {
        __extension__ struct {
            std::uint32_t edi;
            std::uint32_t esi;
            std::uint32_t ebp;
            std::uint32_t _esp;
            std::uint32_t ebx;
            std::uint32_t edx;
            std::uint32_t ecx;
            std::uint32_t eax;
            std::uint32_t _fsgs;
            std::uint32_t _dses;
            std::uint32_t eflags;
        };
        __extension__ struct {
            std::uint16_t di, hdi;
            std::uint16_t si, hsi;
            std::uint16_t bp, hbp;
            std::uint16_t _sp, _hsp;
            std::uint16_t bx, hbx;
            std::uint16_t dx, hdx;
            std::uint16_t cx, hcx;
            std::uint16_t ax, hax;
            std::uint16_t gs, fs;
            std::uint16_t es, ds;
            std::uint16_t flags, hflags;
        };
        __extension__ struct {
            std::uint8_t dil, dih, edi2, edi3;
            std::uint8_t sil, sih, esi2, esi3;
            std::uint8_t bpl, bph, ebp2, ebp3;
            std::uint8_t _spl, _sph, _esp2, _esp3;
            std::uint8_t bl, bh, ebx2, ebx3;
            std::uint8_t dl, dh, edx2, edx3;
            std::uint8_t cl, ch, ecx2, ecx3;
            std::uint8_t al, ah, eax2, eax3;
        };
    };
};
static_assert(sizeof(biosregs) == 44, "intcall copies eleven double words");

// Clears every register, sets the carry flag (so that a service that does not
// report leaves it set) and the interrupt flag, and points ds, es, fs and gs
// at the program's segment.
void initregs(biosregs* reg);

// Raises software interrupt int_no with the registers of ireg and stores the
// registers the service returned in oreg, which may be null, or ireg itself.
extern "C" void intcall(std::uint8_t int_no, const biosregs* ireg, biosregs* oreg);
