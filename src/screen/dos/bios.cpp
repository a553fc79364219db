// initregs: the starting state of every call through the door.
#include "bios.h"

namespace {
std::uint16_t segment_ds() {
    std::uint16_t seg;
    asm("movw %%ds, %0" : "=rm"(seg));
    return seg;
}
std::uint16_t segment_fs() {
    std::uint16_t seg;
    asm("movw %%fs, %0" : "=rm"(seg));
    return seg;
}
std::uint16_t segment_gs() {
    std::uint16_t seg;
    asm("movw %%gs, %0" : "=rm"(seg));
    return seg;
}
}  // namespace

void initregs(biosregs* reg) {
    *reg = biosregs{};
    reg->eflags = X86_EFLAGS_CF | X86_EFLAGS_IF;
    reg->ds = segment_ds();
    // Takes ds, not the current es, so a service that reads a buffer through es finds the
    // program's data.
    reg->es = segment_ds();
    // Copied as it stands: after set_fs the record holds that segment.
    reg->fs = segment_fs();
    reg->gs = segment_gs();
}
