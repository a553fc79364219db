// RUN.EXE, the DOS side of the tests' harness: prepares the screen, runs a
// program as its child (which inherits standard input and output, so that
// "RUN TORVANE.EXE < KEYS.BIN > OUT.TXT" plays a script), then writes what
// the harness checks: the screen as video memory holds it (SCREEN.BIN, the
// 4000 bytes of characters and attributes) and RESULT.TXT with the child's
// exit status, how it ended, the cursor, the video mode and whether the
// Ctrl-C and Ctrl-Break vectors are what they were before; and, from its
// watch on the child's DOS calls (hook.S), the time from the start to the
// child's first key read or output, the memory the child took and the part
// of its stack it used, and how
// often a Ctrl-C or Ctrl-Break it raised came back to it.
//   RUN [/Mnn] [/Ann] [/Rnn] [/Knn] [/Bnn] [/Wnn] [/Xnn] [/Enn] [/Pnn] [/Dnn]
//       [/S00] PROGRAM
// (nn hexadecimal) /M sets video mode nn first, /A fills the screen with
// attribute nn first, /R writes nn into the BIOS's count of the screen's
// rows less one (0 as a BIOS that keeps none); /D copies the screen at the
// child's nn-th key read, as it stands while the child waits for that key,
// into KEYREAD.BIN; /K raises Ctrl-C (int 23h) and /B Ctrl-Break (int
// 1Bh) at the child's nn-th key read, /W and /X at its nn-th write to a file;
// /E raises a critical error (int 24h) at that write, whose handler's answer
// RESULT.TXT gives. /P raises Ctrl-Break at the child's nn-th wait of the
// BIOS (int 15h function 86h), in a pause. /S types the keys of KBD.BIN (pairs of bytes: the
// character, the scan code) into the BIOS's keyboard buffer first, for a
// run that reads the keyboard itself (at most 15 of them).
#include <cstddef>
#include <cstdint>

#include "accounts/dos/file_calls.h"
#include "screen/dos/dos_calls.h"

namespace {

constexpr std::uint16_t PSP_TAIL_LENGTH = 0x80;
constexpr std::uint16_t PSP_TAIL = 0x81;
constexpr std::uint16_t BIOS_DATA = 0x40;
constexpr std::uint16_t BIOS_ROWS = 0x84;  // rows - 1, and the character height after it

// The watch (hook.S): its settings and what it saw.
extern "C" {
void int21_hook();
void int15_hook();
void clock_sample(std::uint16_t out[3]);
volatile FarPointer hook_old_int21;
volatile FarPointer hook_old_int15;
volatile std::uint16_t hook_waits;
volatile std::uint16_t hook_break_at_wait;
volatile std::uint8_t hook_marked;
volatile std::uint16_t hook_mark_clock[3];
volatile std::uint16_t hook_mark_free;
volatile std::uint16_t hook_child_psp;
volatile std::uint16_t hook_key_reads;
volatile std::uint16_t hook_dump_at_key;
volatile std::uint8_t hook_screen[4000];
volatile std::uint16_t hook_writes;
volatile std::uint16_t hook_ctrl_c_at_key;
volatile std::uint16_t hook_break_at_key;
volatile std::uint16_t hook_ctrl_c_at_write;
volatile std::uint16_t hook_break_at_write;
volatile std::uint16_t hook_returns;
volatile std::uint16_t hook_critical_at_write;
volatile std::uint8_t hook_critical_answer = 0xFF;
void abort_answer();
}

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

void write_file(const char* name, const void* data, std::size_t count) {
    std::uint16_t handle = 0;
    if (DOS_FILE_CALLS.create(name, handle) != 0) fail("RUN: cannot create a result file\r\n");
    if (!dos_write(handle, static_cast<const char*>(data), count)) fail("RUN: cannot write\r\n");
    DOS_FILE_CALLS.close(handle);
}

bool same(FarPointer a, FarPointer b) {
    return a.offset == b.offset && a.segment == b.segment;
}

// The largest block of memory DOS could give now, in paragraphs.
std::uint16_t largest_free_block() {
    biosregs r;
    initregs(&r);
    r.ah = 0x48;
    r.bx = 0xFFFF;
    intcall(0x21, &r, &r);
    return r.bx;
}

void out_port(std::uint16_t port, std::uint8_t value) {
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

// The timer chip's channel 0 in mode 2 counts down by one from 65536 to 0
// once a tick; mode 3, the BIOS's own, twice. Both give 18.2 ticks a second.
void timer_mode(std::uint8_t mode) {
    out_port(0x43, static_cast<std::uint8_t>(0x30 | mode << 1));
    out_port(0x40, 0);
    out_port(0x40, 0);
}

// What DOS's free memory is filled with before the child starts, so that
// the part of its stack it never reached is told afterwards.
constexpr std::uint8_t PAINT = 0xA5;
constexpr std::uint16_t PAINTED_PARAGRAPHS = 0x2000;  // 128 KB

// Fills the start of the free memory, where DOS puts the child.
void paint_free_memory() {
    biosregs r;
    initregs(&r);
    r.ah = 0x48;
    r.bx = PAINTED_PARAGRAPHS;
    intcall(0x21, &r, &r);
    if ((r.eflags & X86_EFLAGS_CF) != 0) fail("RUN: not enough memory\r\n");
    std::uint16_t block = r.ax;
    for (std::uint16_t part = 0; part < PAINTED_PARAGRAPHS; part += 0x1000) {
        set_fs(static_cast<std::uint16_t>(block + part));
        for (std::uint32_t at = 0; at < 0x10000; at += 2) {
            wrfs16(PAINT << 8 | PAINT, static_cast<std::uint16_t>(at));
        }
    }
    initregs(&r);
    r.ah = 0x49;
    r.es = block;
    intcall(0x21, &r, nullptr);
}

// The bytes of its stack the child used: from the top of its memory block
// (its stack's top) down to the end of the longest run of paint in it,
// the stack's part that was never reached.
std::uint16_t stack_used(std::uint16_t psp) {
    set_fs(static_cast<std::uint16_t>(psp - 1));  // its memory control block
    std::uint32_t top = static_cast<std::uint32_t>(rdfs16(3)) * 16;
    if (top > 0x10000) top = 0x10000;
    set_fs(psp);
    std::uint32_t best_end = top;
    std::uint32_t best_length = 0;
    std::uint32_t run = 0;
    for (std::uint32_t at = 0; at < top; ++at) {
        if (rdfs8(static_cast<std::uint16_t>(at)) == PAINT) {
            ++run;
            continue;
        }
        if (run > best_length) {
            best_length = run;
            best_end = at;
        }
        run = 0;
    }
    return static_cast<std::uint16_t>(top - best_end);
}

// Types the keys of KBD.BIN into the BIOS's keyboard buffer (int 16h
// function 05h), as if pressed.
void type_keys() {
    static std::uint8_t keys[30];
    std::uint16_t handle = 0;
    if (DOS_FILE_CALLS.open("KBD.BIN", 0, handle) != 0) fail("RUN: no KBD.BIN\r\n");
    std::uint16_t got = 0;
    DOS_FILE_CALLS.read(handle, keys, sizeof keys, got);
    DOS_FILE_CALLS.close(handle);
    biosregs r;
    for (std::uint16_t i = 0; i + 1 < got; i += 2) {
        initregs(&r);
        r.ah = 0x05;
        r.cl = keys[i];
        r.ch = keys[i + 1];
        intcall(0x16, &r, &r);
        if (r.al != 0) fail("RUN: the keyboard buffer is full\r\n");
    }
}

// Timer counts (1193182 a second) from one clock sample to a later one.
std::uint32_t counts_between(const std::uint16_t from[3], const volatile std::uint16_t to[3]) {
    std::uint32_t ticks = (static_cast<std::uint32_t>(to[1]) << 16 | to[0]) -
                          (static_cast<std::uint32_t>(from[1]) << 16 | from[0]);
    return (ticks << 16) + from[2] - to[2];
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
    int rows = -1;
    bool stuff = false;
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
            if (option == 'R' || option == 'r') rows = value;
            if (option == 'D' || option == 'd')
                hook_dump_at_key = static_cast<std::uint16_t>(value);
            if (option == 'K' || option == 'k')
                hook_ctrl_c_at_key = static_cast<std::uint16_t>(value);
            if (option == 'B' || option == 'b')
                hook_break_at_key = static_cast<std::uint16_t>(value);
            if (option == 'W' || option == 'w') {
                hook_ctrl_c_at_write = static_cast<std::uint16_t>(value);
            }
            if (option == 'X' || option == 'x') {
                hook_break_at_write = static_cast<std::uint16_t>(value);
            }
            if (option == 'S' || option == 's') stuff = true;
            if (option == 'P' || option == 'p')
                hook_break_at_wait = static_cast<std::uint16_t>(value);
            if (option == 'E' || option == 'e') {
                hook_critical_at_write = static_cast<std::uint16_t>(value);
            }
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

    if (rows >= 0) {
        set_fs(BIOS_DATA);
        wrfs16(static_cast<std::uint16_t>((rdfs16(BIOS_ROWS) & 0xFF00) | rows), BIOS_ROWS);
    }

    if (stuff) type_keys();

    FarPointer ctrl_c = get_vector(0x23);
    FarPointer ctrl_break = get_vector(0x1B);

    std::uint16_t segment = program_segment();
    paint_free_memory();
    std::uint16_t free_before = largest_free_block();
    FarPointer old_int21 = get_vector(0x21);
    FarPointer old_int15 = get_vector(0x15);
    hook_old_int15.offset = old_int15.offset;
    hook_old_int15.segment = old_int15.segment;
    // The child's critical error handler, which DOS sets from its parent's,
    // is one that answers Abort, as a player may.
    FarPointer old_int24 = get_vector(0x24);
    set_vector(0x24, {static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(abort_answer)),
                      segment});
    hook_old_int21.offset = old_int21.offset;
    hook_old_int21.segment = old_int21.segment;
    set_vector(0x21,
               {static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(int21_hook)), segment});
    set_vector(0x15,
               {static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(int15_hook)), segment});
    timer_mode(2);
    std::uint16_t start_clock[3];
    clock_sample(start_clock);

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
    bool ran = (r.eflags & X86_EFLAGS_CF) == 0;
    timer_mode(3);
    set_vector(0x21, old_int21);
    set_vector(0x15, old_int15);
    set_vector(0x24, old_int24);
    if (!ran) fail("RUN: cannot run the program\r\n");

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
    if (hook_dump_at_key != 0 && hook_key_reads >= hook_dump_at_key) {
        for (std::uint16_t i = 0; i < sizeof screen; ++i) screen[i] = hook_screen[i];
        write_file("KEYREAD.BIN", screen, sizeof screen);
    }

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
    append("\r\nreturns ");
    append_number(hook_returns);
    if (hook_critical_answer != 0xFF) {
        append("\r\ncritical_answer ");
        append_number(hook_critical_answer);
    }
    append("\r\n");
    if (hook_marked != 0) {
        append("startup_counts ");
        append_number(counts_between(start_clock, hook_mark_clock));
        append("\r\nmemory_used ");
        append_number((free_before - hook_mark_free) * 16u);
        append("\r\nstack_used ");
        append_number(stack_used(hook_child_psp));
        append("\r\n");
    }
    write_file("RESULT.TXT", line, line_length);
    return 0;
}
