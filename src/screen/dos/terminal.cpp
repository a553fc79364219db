// The console's backend on DOS: the screen model written straight into the
// text mode's video memory, the hardware cursor placed through the BIOS,
// keys read from DOS's standard input (int 21h function 08h, so that a
// redirected file plays a script), pauses timed by the BIOS, Ctrl-C and
// Ctrl-Break turned into the program's end with status 130, and DOS's
// critical errors into failed calls.
#include "screen/terminal.h"

#include <cstdint>

#include "screen/console.h"
#include "screen/dos/dos_calls.h"

// Set by the interrupt handlers (breaks.S): a Ctrl-C or Ctrl-Break came in
// while the game was neither waiting for a key nor pausing.
extern "C" volatile std::uint8_t dos_break_pending;
// Set while the game waits for a key or pauses: a Ctrl-C ends it at once.
extern "C" volatile std::uint8_t dos_waiting;
volatile std::uint8_t dos_break_pending = 0;
volatile std::uint8_t dos_waiting = 0;

extern "C" void ctrl_c_handler();
extern "C" void ctrl_break_handler();
extern "C" void critical_error_handler();
// The critical error handler before the game's, which the game's asks first.
extern "C" volatile FarPointer dos_old_critical_error;
volatile FarPointer dos_old_critical_error;

namespace {

constexpr int CTRL_C_STATUS = 130;
constexpr std::uint8_t CTRL_C = 3;
constexpr std::uint16_t BIOS_DATA = 0x40;
constexpr std::uint16_t BIOS_PAGE_OFFSET = 0x4E;  // the shown page's start in video memory
constexpr std::uint16_t BIOS_ROWS = 0x84;         // rows - 1 (EGA and later; 0 before)
constexpr std::uint8_t MONOCHROME_MODE = 7;

std::uint16_t video_segment = 0xB800;
std::uint16_t video_offset = 0;
std::uint8_t video_page = 0;
std::uint8_t attribute = 0x07;
bool input_is_file = false;

void video_call(biosregs& r) {
    intcall(0x10, &r, &r);
}

// The text mode: an 80x25 one stays as it is (with its page and colours);
// any other mode is replaced by mode 3.
void take_text_mode() {
    biosregs r;
    initregs(&r);
    r.ah = 0x0F;
    video_call(r);
    std::uint8_t mode = r.al & 0x7F;
    std::uint8_t columns = r.ah;
    video_page = r.bh;
    set_fs(BIOS_DATA);
    std::uint8_t rows = static_cast<std::uint8_t>(rdfs8(BIOS_ROWS) + 1);
    if (rows == 1) rows = 25;  // a CGA or MDA BIOS keeps no row count
    bool text_80x25 =
        (mode == 2 || mode == 3 || mode == MONOCHROME_MODE) && columns == 80 && rows == SCREEN_ROWS;
    if (!text_80x25) {
        initregs(&r);
        r.ax = 0x0003;
        video_call(r);
        mode = 3;
        video_page = 0;
    }
    video_segment = mode == MONOCHROME_MODE ? 0xB000 : 0xB800;
    set_fs(BIOS_DATA);
    video_offset = rdfs16(BIOS_PAGE_OFFSET);
    // The colours of the cell under the cursor, where DOS types.
    initregs(&r);
    r.ah = 0x08;
    r.bh = video_page;
    video_call(r);
    attribute = r.ah;
}

void place_cursor(int column, int row) {
    biosregs r;
    initregs(&r);
    r.ah = 0x02;
    r.bh = video_page;
    r.dh = static_cast<std::uint8_t>(row - 1);
    r.dl = static_cast<std::uint8_t>(column - 1);
    video_call(r);
}

// Every cell of the model, with the screen's attribute, and the cursor.
void render() {
    const ScreenModel& model = screen_model();
    set_fs(video_segment);
    std::uint16_t at = video_offset;
    for (const auto& row : model.cells) {
        for (char c : row) {
            wrfs16(static_cast<std::uint16_t>(attribute << 8 | static_cast<std::uint8_t>(c)), at);
            at += 2;
        }
    }
    place_cursor(model.column, model.row);
}

// Scrolls the whole screen up one row, blanking the last in the attribute.
void scroll_up() {
    biosregs r;
    initregs(&r);
    r.ax = 0x0601;
    r.bh = attribute;
    r.cx = 0;
    r.dh = SCREEN_ROWS - 1;
    r.dl = SCREEN_COLUMNS - 1;
    video_call(r);
}

void check_break() {
    if (dos_break_pending != 0) end_program(CTRL_C_STATUS);
}

// Standard input is a file that a redirection put there, or a device: the
// console, or another one that CTTY made the console.
bool stdin_is_file() {
    biosregs r;
    initregs(&r);
    r.ax = 0x4400;
    r.bx = 0;
    intcall(0x21, &r, &r);
    return (r.eflags & X86_EFLAGS_CF) == 0 && (r.dx & 0x80) == 0;
}

// One byte of standard input. From a device, DOS's own wait; from a file,
// whose end function 08h does not tell (it gives the last byte again), the
// input status first: at the end, the run-time stop.
std::uint8_t read_byte() {
    check_break();
    biosregs r;
    if (input_is_file) {
        initregs(&r);
        r.ax = 0x4406;
        r.bx = 0;
        intcall(0x21, &r, &r);
        if ((r.eflags & X86_EFLAGS_CF) != 0 || r.al == 0) run_error(ERR_READ_PAST_END);
    }
    initregs(&r);
    r.ah = 0x08;
    dos_waiting = 1;
    intcall(0x21, &r, &r);
    dos_waiting = 0;
    check_break();
    return r.al;
}

std::uint32_t bios_ticks() {
    biosregs r;
    initregs(&r);
    r.ah = 0x00;
    intcall(0x1A, &r, &r);
    return static_cast<std::uint32_t>(r.cx) << 16 | r.dx;
}

// Waits `ms` milliseconds in slices, so that a Ctrl-Break ends a long pause
// soon. The BIOS's wait (int 15h function 86h) is exact to the millisecond;
// where the BIOS lacks it, the timer's ticks (55 ms each) time the wait,
// and DOS's idle call gives the time away meanwhile.
void wait_ms(int ms) {
    constexpr int SLICE_MS = 50;
    while (ms > 0) {
        int slice = ms < SLICE_MS ? ms : SLICE_MS;
        std::uint32_t microseconds = static_cast<std::uint32_t>(slice) * 1000;
        biosregs r;
        initregs(&r);
        r.ah = 0x86;
        r.cx = static_cast<std::uint16_t>(microseconds >> 16);
        r.dx = static_cast<std::uint16_t>(microseconds);
        dos_waiting = 1;
        intcall(0x15, &r, &r);
        dos_waiting = 0;
        if ((r.eflags & X86_EFLAGS_CF) != 0) {
            // 1000 ms are 18.2 ticks: round the slice up to whole ticks.
            std::uint32_t ticks = (static_cast<std::uint32_t>(ms) * 182 + 9999) / 10000;
            std::uint32_t start = bios_ticks();
            dos_waiting = 1;
            while (bios_ticks() - start < ticks) {
                biosregs idle;
                initregs(&idle);
                intcall(0x28, &idle, nullptr);
                if (dos_break_pending != 0) break;
            }
            dos_waiting = 0;
            check_break();
            return;
        }
        check_break();
        ms -= slice;
    }
}

FarPointer old_ctrl_c;
FarPointer old_ctrl_break;
FarPointer old_critical_error;

class VideoConsole final : public ConsoleBackend {
  public:
    void start() {
        take_text_mode();
        input_is_file = stdin_is_file();
        old_ctrl_c = get_vector(0x23);
        old_ctrl_break = get_vector(0x1B);
        old_critical_error = get_vector(0x24);
        dos_old_critical_error.offset = old_critical_error.offset;
        dos_old_critical_error.segment = old_critical_error.segment;
        std::uint16_t segment = program_segment();
        set_vector(0x23, {handler_offset(ctrl_c_handler), segment});
        set_vector(0x1B, {handler_offset(ctrl_break_handler), segment});
        set_vector(0x24, {handler_offset(critical_error_handler), segment});
        started_ = true;
    }

    int next_key() override {
        render();
        std::uint8_t c = read_byte();
        // A Ctrl-C that DOS passed on as a character (DOSBox does so): as if
        // DOS had raised int 23h for it.
        if (c == CTRL_C) end_program(CTRL_C_STATUS);
        if (c == 0) return extended(read_byte());
        return c;
    }

    void pause(int ms) override {
        render();
        wait_ms(ms);
    }

    // The last screen stays; the cursor goes to the start of the row below
    // the last used one, where DOS's prompt comes, and the interrupt
    // vectors go back to what they were.
    void end() override {
        if (!started_) return;
        started_ = false;
        render();
        int row = last_used_row() + 1;
        if (row > SCREEN_ROWS) {
            scroll_up();
            row = SCREEN_ROWS;
        }
        place_cursor(1, row);
        set_vector(0x23, old_ctrl_c);
        set_vector(0x1B, old_ctrl_break);
        set_vector(0x24, old_critical_error);
    }

  private:
    static std::uint16_t handler_offset(void (*handler)()) {
        return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(handler));
    }
    bool started_ = false;
};

VideoConsole video_console;

}  // namespace

// Called by the Ctrl-C handler while the game waits: the end, from inside
// DOS's int 23h, which allows any DOS call.
extern "C" [[noreturn]] void dos_break_now() {
    dos_waiting = 0;
    end_program(CTRL_C_STATUS);
}

void start_terminal_console() {
    video_console.start();
    start_console(video_console);
}

// The BIOS's timer ticks since midnight.
uint32_t clock_seed() {
    return bios_ticks();
}
