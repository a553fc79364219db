// RUN.EXE, the DOS side of the tests' harness: prepares the screen, runs a
// program as its child (which inherits standard input and output, so that
// "RUN TORVANE.EXE < KEYS.BIN > OUT.TXT" plays a script), then writes what
// the harness checks: the screen as video memory holds it (SCREEN.BIN, the
// 4000 bytes of characters and attributes) and RESULT.TXT with the child's
// exit status, how it ended, the cursor, the video mode and whether the
// Ctrl-C and Ctrl-Break vectors are what they were before.
//   RUN [/Mnn] [/Ann] PROGRAM
// /Mnn sets video mode nn (hexadecimal) first, /Ann fills the screen with
// attribute nn (hexadecimal) first.
#include <cstddef>
#include <cstdint>

#include "screen/dos/dos_calls.h"

namespace {

constexpr std::uint16_t PSP_TAIL_LENGTH = 0x80;
constexpr std::uint16_t PSP_TAIL = 0x81;

struct ExecBlock {
    std::uint16_t environment;
    FarPointer tail;
    FarPointer fcb1;
    FarPointer fcb2;
} __attribute__((packed));

char program[128];
char empty_tail[2] = {0, '\r'};
char blank_fcb[16] = {};
char line[160];
std::size_t line_length = 0;
std::uint8_t screen[4000];

void fail(const char* message) {
    std::size_t n = 0;
    while (message[n] != '\0') ++n;
    dos_write(2, message, n);
    dos_exit(255);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void append(const char* s) {
    while (*s != '\0' && line_length < sizeof line) line[line_length++] = *s++;
}
void append_number(unsigned value) {
    char digits[8];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0 && line_length < sizeof line) line[line_length++] = digits[--n];
}

std::uint16_t create(const char* name) {
    biosregs r;
    initregs(&r);
    r.ah = 0x3C;
    r.cx = 0;
    r.dx = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(name));
    intcall(0x21, &r, &r);
    if ((r.eflags & X86_EFLAGS_CF) != 0) fail("RUN: cannot create a result file\r\n");
    return r.ax;
}
void close(std::uint16_t handle) {
    biosregs r;
    initregs(&r);
    r.ah = 0x3E;
    r.bx = handle;
    intcall(0x21, &r, nullptr);
}
void write_file(const char* name, const void* data, std::size_t count) {
    std::uint16_t handle = create(name);
    if (!dos_write(handle, static_cast<const char*>(data), count)) fail("RUN: cannot write\r\n");
    close(handle);
}

bool same(FarPointer a, FarPointer b) {
    return a.offset == b.offset && a.segment == b.segment;
}

}  // namespace

extern "C" int main() {
    // The command tail, in the PSP at the start of the segment.
    set_fs(program_segment());
    std::uint8_t length = rdfs8(PSP_TAIL_LENGTH);
    std::uint16_t at = PSP_TAIL;
    std::uint16_t end = static_cast<std::uint16_t>(PSP_TAIL + length);
    int mode = -1;
    int fill = -1;
    std::size_t name_length = 0;
    while (at < end) {
        char c = static_cast<char>(rdfs8(at));
        if (c == ' ') {
            ++at;
            continue;
        }
        if (c == '/' && at + 3 < end) {
            char option = static_cast<char>(rdfs8(static_cast<std::uint16_t>(at + 1)));
            int value =
                hex_digit(static_cast<char>(rdfs8(static_cast<std::uint16_t>(at + 2)))) * 16 +
                hex_digit(static_cast<char>(rdfs8(static_cast<std::uint16_t>(at + 3))));
            if (value < 0) fail("RUN: bad option\r\n");
            if (option == 'M' || option == 'm') mode = value;
            if (option == 'A' || option == 'a') fill = value;
            at = static_cast<std::uint16_t>(at + 4);
            continue;
        }
        while (at < end && rdfs8(at) != ' ' && name_length + 1 < sizeof program) {
            program[name_length++] = static_cast<char>(rdfs8(at++));
        }
        break;
    }
    if (name_length == 0) fail("RUN: no program named\r\n");
    program[name_length] = '\0';

    biosregs r;
    if (mode >= 0) {
        initregs(&r);
        r.ax = static_cast<std::uint16_t>(mode);
        intcall(0x10, &r, nullptr);
    }
    if (fill >= 0) {
        // Scroll the whole screen clear in the attribute, as CLS in colour.
        initregs(&r);
        r.ax = 0x0600;
        r.bh = static_cast<std::uint8_t>(fill);
        r.dh = 24;
        r.dl = 79;
        intcall(0x10, &r, nullptr);
        initregs(&r);
        r.ah = 0x02;
        intcall(0x10, &r, nullptr);
    }

    FarPointer ctrl_c = get_vector(0x23);
    FarPointer ctrl_break = get_vector(0x1B);

    std::uint16_t segment = program_segment();
    ExecBlock block{
        0,
        {static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(empty_tail)), segment},
        {static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(blank_fcb)), segment},
        {static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(blank_fcb)), segment}};
    initregs(&r);
    r.ax = 0x4B00;
    r.dx = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(program));
    r.bx = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(&block));
    intcall(0x21, &r, &r);
    if ((r.eflags & X86_EFLAGS_CF) != 0) fail("RUN: cannot run the program\r\n");

    initregs(&r);
    r.ah = 0x4D;
    intcall(0x21, &r, &r);
    std::uint8_t status = r.al;
    std::uint8_t how = r.ah;  // 0 an exit, 1 Ctrl-C, 2 a critical error, 3 resident

    initregs(&r);
    r.ah = 0x0F;
    intcall(0x10, &r, &r);
    std::uint8_t shown_mode = r.al & 0x7F;
    std::uint8_t page = r.bh;
    initregs(&r);
    r.ah = 0x03;
    r.bh = page;
    intcall(0x10, &r, &r);
    std::uint8_t cursor_row = r.dh;
    std::uint8_t cursor_column = r.dl;

    set_fs(shown_mode == 7 ? 0xB000 : 0xB800);
    for (std::uint16_t i = 0; i < sizeof screen; i += 2) {
        std::uint16_t cell = rdfs16(i);
        screen[i] = static_cast<std::uint8_t>(cell);
        screen[i + 1] = static_cast<std::uint8_t>(cell >> 8);
    }
    write_file("SCREEN.BIN", screen, sizeof screen);

    append("status ");
    append_number(status);
    append("\r\nhow ");
    append_number(how);
    append("\r\ncursor ");
    append_number(cursor_column + 1u);
    append(" ");
    append_number(cursor_row + 1u);
    append("\r\nmode ");
    append_number(shown_mode);
    append("\r\nvectors ");
    append(same(ctrl_c, get_vector(0x23)) && same(ctrl_break, get_vector(0x1B)) ? "kept"
                                                                                : "changed");
    append("\r\n");
    write_file("RESULT.TXT", line, line_length);
    return 0;
}
