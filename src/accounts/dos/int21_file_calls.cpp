// The account file's DOS calls made by int 21h, through the one door to DOS.
#include <cstdint>

#include "accounts/dos/file_calls.h"
#include "screen/dos/bios.h"

namespace dos_file_calls {

// The offset of a name or a buffer in the program's one segment, at which
// ds and es point (initregs sets them so).
uint16_t near(const void* address) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(address));
}

// Calls the DOS function in `r` (ah, and al where it takes one), leaving
// DOS's answer in `r`: 0, or DOS's error code where it set the carry flag.
// What a call gives back is set only when it succeeded.
uint16_t dos(biosregs& r) {
    intcall(0x21, &r, &r);
    return (r.eflags & X86_EFLAGS_CF) ? r.ax : 0;
}

uint16_t get_attributes(const char* name, uint16_t& attributes) {
    biosregs r;
    initregs(&r);
    r.ax = 0x4300;
    r.dx = near(name);
    const uint16_t error = dos(r);
    if (error == 0) attributes = r.cx;
    return error;
}

uint16_t open(const char* name, uint8_t access, uint16_t& handle) {
    biosregs r;
    initregs(&r);
    r.ah = 0x3D;
    r.al = access;
    r.dx = near(name);
    const uint16_t error = dos(r);
    if (error == 0) handle = r.ax;
    return error;
}

uint16_t create(const char* name, uint16_t& handle) {
    biosregs r;
    initregs(&r);
    r.ah = 0x3C;
    r.cx = 0;
    r.dx = near(name);
    const uint16_t error = dos(r);
    if (error == 0) handle = r.ax;
    return error;
}

uint16_t device_info(uint16_t handle, uint16_t& info) {
    biosregs r;
    initregs(&r);
    r.ax = 0x4400;
    r.bx = handle;
    const uint16_t error = dos(r);
    if (error == 0) info = r.dx;
    return error;
}

uint16_t seek(uint16_t handle, uint8_t origin, uint32_t offset, uint32_t& place) {
    biosregs r;
    initregs(&r);
    r.ah = 0x42;
    r.al = origin;
    r.bx = handle;
    r.cx = static_cast<uint16_t>(offset >> 16);
    r.dx = static_cast<uint16_t>(offset);
    const uint16_t error = dos(r);
    if (error == 0) place = (uint32_t{r.dx} << 16) | r.ax;
    return error;
}

// Reads (3Fh) or writes (40h) `size` bytes at `data`; `count` of them were moved.
uint16_t transfer(uint8_t function, uint16_t handle, const void* data, uint16_t size,
                  uint16_t& count) {
    biosregs r;
    initregs(&r);
    r.ah = function;
    r.bx = handle;
    r.cx = size;
    r.dx = near(data);
    const uint16_t error = dos(r);
    if (error == 0) count = r.ax;
    return error;
}

uint16_t read(uint16_t handle, void* data, uint16_t size, uint16_t& got) {
    return transfer(0x3F, handle, data, size, got);
}

uint16_t write(uint16_t handle, const void* data, uint16_t size, uint16_t& written) {
    return transfer(0x40, handle, data, size, written);
}

uint16_t close(uint16_t handle) {
    biosregs r;
    initregs(&r);
    r.ah = 0x3E;
    r.bx = handle;
    return dos(r);
}

uint16_t remove(const char* name) {
    biosregs r;
    initregs(&r);
    r.ah = 0x41;
    r.dx = near(name);
    return dos(r);
}

uint16_t rename(const char* from, const char* to) {
    biosregs r;
    initregs(&r);
    r.ah = 0x56;
    r.dx = near(from);
    r.di = near(to);  // es:di
    return dos(r);
}

void flush_buffers() {
    biosregs r;
    initregs(&r);
    r.ah = 0x0D;
    intcall(0x21, &r, nullptr);
}

}  // namespace dos_file_calls

DosFileCalls DOS_FILE_CALLS = {
    dos_file_calls::get_attributes, dos_file_calls::open,          dos_file_calls::create,
    dos_file_calls::device_info,    dos_file_calls::seek,          dos_file_calls::read,
    dos_file_calls::write,          dos_file_calls::close,         dos_file_calls::remove,
    dos_file_calls::rename,         dos_file_calls::flush_buffers,
};
