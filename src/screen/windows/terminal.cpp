// The console backend on Windows: renders the screen model into the top left
// of the console window with the console API (only the cells that changed),
// reads key records into console events, waits on the input handle without
// using the processor, and owns every way of giving the console back: its
// modes, cursor and code pages are restored on every way out.
#include "screen/terminal.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/key_records.h"
#include "screen/windows/console_calls.h"
#include "screen/windows/system_error.h"

namespace {

static_assert(RECORD_KEY == KEY_EVENT && RECORD_MOUSE == MOUSE_EVENT &&
              RECORD_WINDOW_SIZE == WINDOW_BUFFER_SIZE_EVENT && RECORD_MENU == MENU_EVENT &&
              RECORD_FOCUS == FOCUS_EVENT);
static_assert(KEY_RIGHT_ALT == RIGHT_ALT_PRESSED && KEY_LEFT_ALT == LEFT_ALT_PRESSED &&
              KEY_RIGHT_CTRL == RIGHT_CTRL_PRESSED && KEY_LEFT_CTRL == LEFT_CTRL_PRESSED &&
              KEY_SHIFT == SHIFT_PRESSED && KEY_NUMLOCK == NUMLOCK_ON &&
              KEY_ENHANCED == ENHANCED_KEY);
static_assert(vk::TAB == VK_TAB && vk::CLEAR == VK_CLEAR && vk::RETURN == VK_RETURN &&
              vk::MENU == VK_MENU && vk::ESCAPE == VK_ESCAPE && vk::PRIOR == VK_PRIOR &&
              vk::NEXT == VK_NEXT && vk::END == VK_END && vk::HOME == VK_HOME &&
              vk::LEFT == VK_LEFT && vk::UP == VK_UP && vk::RIGHT == VK_RIGHT &&
              vk::DOWN == VK_DOWN && vk::INSERT == VK_INSERT && vk::DELETE_KEY == VK_DELETE &&
              vk::F1 == VK_F1 && vk::F12 == VK_F12);

// What Windows console programs end with on Ctrl-C, Ctrl-Break, a closed
// window, a logoff or a shutdown: the status their default handler gives.
constexpr int CONSOLE_EVENT_STATUS = static_cast<int>(0xC000013AU);  // STATUS_CONTROL_C_EXIT

// How often a window too small for the game is looked at again: the console
// tells of a new buffer size, not always of a new window size.
constexpr DWORD SMALL_WINDOW_CHECK_MS = 250;

HANDLE console_in = INVALID_HANDLE_VALUE;
HANDLE console_out = INVALID_HANDLE_VALUE;

// The console as the game found it, given back on every way out.
DWORD saved_input_mode = 0;
DWORD saved_output_mode = 0;
CONSOLE_CURSOR_INFO saved_cursor{};
UINT saved_input_code_page = 0;
UINT saved_output_code_page = 0;
// The console's own colours, kept for every cell the game writes.
WORD attributes = 0;

// Whether the console is the game's; the one restore path checks it so it
// runs once, whichever thread or exit reaches it first.
std::atomic<bool> console_up{false};

// The console event that ends the game (CTRL_C_EVENT and the others), or -1.
// The handler only records it and sets `stop_event`; the game acts on it at
// its next wait, so a save in progress is finished first.
std::atomic<int> console_event{-1};
HANDLE stop_event = nullptr;

// The cell where the game's top left is drawn, in the screen buffer.
COORD origin{0, 0};

// The one restore path: the console's modes, cursor and code pages as they
// were, and the cursor on the row below the last screen, which stays in the
// window above what comes next.
void restore_console() {
    if (!console_up.exchange(false)) return;
    SetConsoleMode(console_in, saved_input_mode);
    SetConsoleMode(console_out, saved_output_mode);
    SetConsoleCursorInfo(console_out, &saved_cursor);
    SetConsoleCP(saved_input_code_page);
    SetConsoleOutputCP(saved_output_code_page);
    int last = last_used_row();
    if (last == 0) {
        CONSOLE_CALLS.set_cursor_position(console_out, origin);
        return;
    }
    // On the last row used, then a line end: at the foot of the buffer the
    // console scrolls, as a line written there would.
    CONSOLE_CALLS.set_cursor_position(console_out,
                                      COORD{origin.X, static_cast<SHORT>(origin.Y + last - 1)});
    DWORD written = 0;
    WriteConsoleW(console_out, L"\r\n", 2, &written, nullptr);
}

// Runs on a thread of the system's. For a closed window, a logoff or a
// shutdown the system ends the process as soon as this returns, so it does
// not return: the game ends the process itself at its next wait, once a
// save in progress is done, and the system's time limit ends it otherwise.
BOOL WINAPI on_console_event(DWORD type) {
    int expected = -1;
    console_event.compare_exchange_strong(expected, static_cast<int>(type));
    SetEvent(stop_event);
    if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) return TRUE;
    Sleep(INFINITE);
    return TRUE;
}

// A crash: the console gets its modes back before the process dies.
LONG WINAPI on_crash(EXCEPTION_POINTERS*) {
    restore_console();
    return EXCEPTION_CONTINUE_SEARCH;
}

// An abort (std::terminate among its causes): the same, then the abort.
void on_abort(int sig) {
    restore_console();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// A console call that failed: the run-time stop, located in the backend's
// routine that made the call. Input that can no longer be read is the end
// of keyboard input, as on Linux; any other failure maps the system's code.
[[noreturn, gnu::noinline]] void console_failed(bool reading) {
    const DWORD err = GetLastError();
    if (reading && err != ERROR_INVALID_HANDLE) {
        raise_stop_at(ERR_READ_PAST_END, false, __builtin_return_address(0));
    }
    windows_error_at(err, __builtin_return_address(0));
}

// An input record of the console in the terms of the key table.
ConsoleRecord record_of(const INPUT_RECORD& r) {
    ConsoleRecord record;
    record.kind = r.EventType;
    if (r.EventType == KEY_EVENT) {
        const KEY_EVENT_RECORD& key = r.Event.KeyEvent;
        record.key_down = key.bKeyDown != FALSE;
        record.repeat = key.wRepeatCount;
        record.virtual_key = key.wVirtualKeyCode;
        record.character = key.uChar.UnicodeChar;
        record.state = key.dwControlKeyState;
    }
    return record;
}

// Reads one batch of the records the console holds, at most 64, and hands
// each record received to `take`; false where the read failed. A read
// blocks while the input is empty.
template <class Take>
bool read_batch(Take take) {
    INPUT_RECORD records[64];
    DWORD count = 0;
    if (!CONSOLE_CALLS.read_input(console_in, records, 64, &count)) return false;
    for (DWORD i = 0; i < count; ++i) take(records[i]);
    return true;
}

// A cell of the screen model as the console shows it: printable ASCII and
// the Latin-1 letters and signs as themselves (the keyboard gives those as
// bytes), any other byte as a placeholder in its one cell.
wchar_t shown(char cell) {
    auto byte = static_cast<unsigned char>(cell);
    if ((byte >= 0x20 && byte < 0x7F) || byte >= 0xA0) return static_cast<wchar_t>(byte);
    return L'?';
}

class WindowsConsoleBackend final : public ConsoleBackend {
  public:
    int next_key() override {
        for (;;) {
            check_stop();
            render();
            if (too_small_) keys_.clear();
            if (!keys_.empty()) {
                int event = keys_.front();
                keys_.pop_front();
                return event;
            }
            HANDLE handles[] = {stop_event, console_in};
            DWORD woke = WaitForMultipleObjects(2, handles, FALSE,
                                                too_small_ ? SMALL_WINDOW_CHECK_MS : INFINITE);
            if (woke == WAIT_OBJECT_0 + 1) read_records();
            if (woke == WAIT_FAILED) console_failed(true);
        }
    }

    void pause(int ms) override {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            check_stop();
            render();
            // Rounded up: a pause never ends before its time.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0) return;
            // Keys typed meanwhile stay in the console's input, in order.
            WaitForSingleObject(stop_event, static_cast<DWORD>(left));
        }
    }

    void end() override {
        if (!console_up) return;
        // The program is ending already: the last screen goes out if it can,
        // and a failed write here changes nothing about how it ends.
        ending_ = true;
        render();
        restore_console();
    }

  private:
    void check_stop() {
        if (console_event.load() >= 0) throw ProgramEnd{CONSOLE_EVENT_STATUS};
    }

    // Takes what the console has read: key records become events, a new
    // buffer size has the window looked at again. While the notice shows,
    // keys are dropped: the player cannot see what they would do.
    void read_records() {
        DWORD count = 0;
        // A read blocks while the input is empty, and Ctrl-C would wait for it.
        if (!CONSOLE_CALLS.get_number_of_input_events(console_in, &count)) console_failed(true);
        if (count == 0) return;
        const bool read = read_batch([&](const INPUT_RECORD& record) {
            if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) layout_valid_ = false;
            if (too_small_) return;
            for (int event : record_events(record_of(record))) keys_.push_back(event);
        });
        if (!read) console_failed(true);
    }

    // Looks at the window: its size, and whether the game fits. A window of
    // a new size is taken afresh, its top left as the game's.
    void look_at_window() {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!CONSOLE_CALLS.get_screen_buffer_info(console_out, &info)) {
            if (ending_) return;
            console_failed(false);
        }
        const SMALL_RECT& w = info.srWindow;
        const int width = w.Right - w.Left + 1;
        const int height = w.Bottom - w.Top + 1;
        if (layout_valid_ && width == width_ && height == height_) return;
        layout_valid_ = true;
        width_ = width;
        height_ = height;
        origin = COORD{w.Left, w.Top};
        too_small_ = width < SCREEN_COLUMNS || height < SCREEN_ROWS;
        read_window();
    }

    // What the window shows now, so that only the cells that differ from it
    // are written; where it cannot be read, every cell is written once.
    void read_window() {
        CHAR_INFO unknown{};
        unknown.Char.UnicodeChar = 0xFFFF;
        shown_.assign(static_cast<std::size_t>(width_ * height_), unknown);
        for (int top = 0; top < height_; top += band_rows()) {
            const int rows = std::min(band_rows(), height_ - top);
            SMALL_RECT area = window_rows(top, rows);
            CHAR_INFO* band = &shown_[static_cast<std::size_t>(top * width_)];
            if (!CONSOLE_CALLS.read_output(
                    console_out, band, COORD{static_cast<SHORT>(width_), static_cast<SHORT>(rows)},
                    COORD{0, 0}, &area)) {
                std::fill(band, band + width_ * rows, unknown);
            }
        }
    }

    // The calls that read or write the window take bands of rows of at most
    // this many cells: the console limits the size of one call.
    int band_rows() const {
        constexpr int BAND_CELLS = 8000;
        return std::max(1, BAND_CELLS / width_);
    }

    SMALL_RECT window_rows(int top, int rows) const {
        return SMALL_RECT{origin.X, static_cast<SHORT>(origin.Y + top),
                          static_cast<SHORT>(origin.X + width_ - 1),
                          static_cast<SHORT>(origin.Y + top + rows - 1)};
    }

    // What the window is to show: the game at its top left, or the notice
    // when it is too small, and blanks elsewhere, in the console's own colours.
    void compose() {
        static const char NOTICE[] = "TORVANE needs a terminal of at least 80 columns and 25 rows.";
        CHAR_INFO blank{};
        blank.Char.UnicodeChar = L' ';
        blank.Attributes = attributes;
        wanted_.assign(static_cast<std::size_t>(width_ * height_), blank);
        if (too_small_) {
            // The notice goes on in the next row where the window ends.
            for (std::size_t i = 0; i + 1 < sizeof NOTICE && i < wanted_.size(); ++i) {
                wanted_[i].Char.UnicodeChar = static_cast<wchar_t>(NOTICE[i]);
            }
            return;
        }
        const ScreenModel& model = screen_model();
        for (int r = 0; r < SCREEN_ROWS; ++r) {
            for (int c = 0; c < SCREEN_COLUMNS; ++c) {
                wanted_[static_cast<std::size_t>(r * width_ + c)].Char.UnicodeChar =
                    shown(model.cells[r][c]);
            }
        }
    }

    static bool same(const CHAR_INFO& a, const CHAR_INFO& b) {
        return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
    }

    // Writes the runs of cells of each row that differ from what the window
    // shows, each with one call.
    void write_changes() {
        for (int r = 0; r < height_; ++r) {
            const std::size_t row = static_cast<std::size_t>(r * width_);
            int c = 0;
            while (c < width_) {
                if (same(wanted_[row + c], shown_[row + c])) {
                    ++c;
                    continue;
                }
                const int first = c;
                while (c < width_ && !same(wanted_[row + c], shown_[row + c])) {
                    shown_[row + c] = wanted_[row + c];
                    ++c;
                }
                SMALL_RECT target{
                    static_cast<SHORT>(origin.X + first), static_cast<SHORT>(origin.Y + r),
                    static_cast<SHORT>(origin.X + c - 1), static_cast<SHORT>(origin.Y + r)};
                if (!CONSOLE_CALLS.write_output(console_out, &wanted_[row + first],
                                                COORD{static_cast<SHORT>(c - first), 1},
                                                COORD{0, 0}, &target)) {
                    write_failed();
                }
            }
        }
    }

    void render() {
        look_at_window();
        compose();
        write_changes();
        const ScreenModel& model = screen_model();
        COORD cursor = origin;
        if (!too_small_) {
            cursor.X = static_cast<SHORT>(origin.X + model.column - 1);
            cursor.Y = static_cast<SHORT>(origin.Y + model.row - 1);
        }
        if (!CONSOLE_CALLS.set_cursor_position(console_out, cursor)) write_failed();
    }

    void write_failed() {
        if (!ending_) console_failed(false);
    }

    std::deque<int> keys_;
    // The window's cells as the console shows them, and as the game wants
    // them, row by row.
    std::vector<CHAR_INFO> shown_;
    std::vector<CHAR_INFO> wanted_;
    int width_ = 0;
    int height_ = 0;
    bool layout_valid_ = false;
    bool too_small_ = false;
    bool ending_ = false;
};

// Whether this process is the only one on a console window that is shown:
// a window opened for it alone. From cmd or PowerShell the shell shares the
// console; Windows Terminal and Wine in a Unix terminal show no console
// window. The window library is loaded only here, at the end: under Wine
// loading it costs more than the game's whole start.
bool console_window_is_own() {
    DWORD processes[2];
    HWND window = GetConsoleWindow();
    if (GetConsoleProcessList(processes, 2) != 1 || window == nullptr) return false;
    HMODULE user = LoadLibraryW(L"user32.dll");
    if (user == nullptr) return false;
    auto visible = reinterpret_cast<BOOL(WINAPI*)(HWND)>(
        reinterpret_cast<void (*)()>(GetProcAddress(user, "IsWindowVisible")));
    return visible != nullptr && visible(window);
}

// At the exit, after the report of a run-time stop if there is one: a
// console window made for the game alone stays open until a key is pressed,
// without drawing anything new, so that the last screen does not vanish
// with it. Not after Ctrl-C or a closed window: the player asked to leave.
void wait_when_window_owned() {
    if (console_event.load() >= 0 || !console_window_is_own()) return;
    std::fflush(stdout);
    FlushConsoleInputBuffer(console_in);
    for (;;) {
        HANDLE handles[] = {stop_event, console_in};
        if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
        // Key releases, mouse moves and focus changes give no key.
        bool key = false;
        const bool read = read_batch([&](const INPUT_RECORD& record) {
            key = key || !record_events(record_of(record)).empty();
        });
        if (!read || key) return;
    }
}

// The backend the console runs on, owned here.
std::unique_ptr<WindowsConsoleBackend> windows_backend;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("torvane: " + what);
}

HANDLE open_console(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

const ConsoleCalls SYSTEM_CONSOLE_CALLS = {
    ::GetNumberOfConsoleInputEvents, ::ReadConsoleInputW,
    ::GetConsoleScreenBufferInfo,    ::ReadConsoleOutputW,
    ::WriteConsoleOutputW,           ::SetConsoleCursorPosition,
};
ConsoleCalls CONSOLE_CALLS = SYSTEM_CONSOLE_CALLS;

void start_terminal_console() {
    // The console itself, not standard input and output: standard output
    // stays free for the report of the run-time stop.
    console_in = open_console(L"CONIN$");
    console_out = open_console(L"CONOUT$");
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (console_in == INVALID_HANDLE_VALUE || console_out == INVALID_HANDLE_VALUE ||
        !GetConsoleMode(console_in, &saved_input_mode) ||
        !GetConsoleMode(console_out, &saved_output_mode) ||
        !CONSOLE_CALLS.get_screen_buffer_info(console_out, &info) ||
        !GetConsoleCursorInfo(console_out, &saved_cursor)) {
        fail("no console: this program runs in a console window");
    }
    saved_input_code_page = GetConsoleCP();
    saved_output_code_page = GetConsoleOutputCP();
    attributes = info.wAttributes;

    stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stop_event == nullptr) fail("no event for the console's events");
    SetConsoleCtrlHandler(on_console_event, TRUE);
    SetUnhandledExceptionFilter(on_crash);
    std::signal(SIGABRT, on_abort);
    console_up = true;
    // At the exit the console is given back first, then an own window waits.
    std::atexit(wait_when_window_owned);
    std::atexit(restore_console);

    // Key records one at a time, with the buffer's new sizes; Ctrl-C as the
    // console's event, not as a key. Quick edit and insert stay as they were.
    SetConsoleMode(console_in,
                   ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                       (saved_input_mode & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE)));
    CONSOLE_CURSOR_INFO cursor = saved_cursor;
    cursor.bVisible = TRUE;
    SetConsoleCursorInfo(console_out, &cursor);

    // The console refers to the backend; the one before it, ended by
    // start_console, goes once the new one is in place.
    auto started = std::make_unique<WindowsConsoleBackend>();
    start_console(*started);
    windows_backend = std::move(started);
}
