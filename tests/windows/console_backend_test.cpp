// The console backend on Windows, in a console of its own: what the window
// shows, where the cursor stands, the console's own colours, the notice of a
// small window and the game's return, keys typed ahead, Ctrl-C, a console
// call that fails, and the console given back. Each test runs in a process of its own (the backend
// is the program's one console); tests/windows/in_console.sh gives it one.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "outcome.h"
#include "screen/console.h"
#include "screen/terminal.h"
#include "screen/windows/console_calls.h"

namespace {

using game_test::outcome_of;

HANDLE open_console(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

HANDLE console_in() {
    static HANDLE in = open_console(L"CONIN$");
    return in;
}

HANDLE console_out() {
    static HANDLE out = open_console(L"CONOUT$");
    return out;
}

// Gives the console a window of `columns` x `rows` at the top of a buffer
// as wide and `buffer_rows` tall (as tall as the window unless told).
void size_window(int columns, int rows, int buffer_rows = 0) {
    SMALL_RECT corner{0, 0, 0, 0};
    ASSERT_TRUE(SetConsoleWindowInfo(console_out(), TRUE, &corner));
    ASSERT_TRUE(SetConsoleScreenBufferSize(
        console_out(), COORD{static_cast<SHORT>(columns),
                             static_cast<SHORT>(buffer_rows > 0 ? buffer_rows : rows)}));
    SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    ASSERT_TRUE(SetConsoleWindowInfo(console_out(), TRUE, &window));
}

// Row `y` (from 0) of the console's buffer, `width` cells of it, as the
// console's characters.
std::wstring buffer_cells(int y, int width = SCREEN_COLUMNS) {
    std::wstring cells(static_cast<std::size_t>(width), L' ');
    DWORD got = 0;
    ReadConsoleOutputCharacterW(console_out(), cells.data(), static_cast<DWORD>(width),
                                COORD{0, static_cast<SHORT>(y)}, &got);
    return cells;
}

// The same row in ASCII, '~' for any other character.
std::string buffer_row(int y, int width = SCREEN_COLUMNS) {
    std::string row;
    for (wchar_t c : buffer_cells(y, width)) row.push_back(c < 0x80 ? static_cast<char>(c) : '~');
    return row;
}

std::string padded(const std::string& text, int width = SCREEN_COLUMNS) {
    return text + std::string(static_cast<std::size_t>(width) - text.size(), ' ');
}

WORD attributes_at(int x, int y) {
    WORD attribute = 0;
    DWORD got = 0;
    ReadConsoleOutputAttribute(console_out(), &attribute, 1,
                               COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)}, &got);
    return attribute;
}

// A key's record as the keyboard gives it, pressed or released.
INPUT_RECORD key_record(bool down, WORD virtual_key, wchar_t character, DWORD state = 0) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    key.bKeyDown = down;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = virtual_key;
    key.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(virtual_key, 0));
    key.uChar.UnicodeChar = character;
    key.dwControlKeyState = state;
    return record;
}

// Types one key: its key-down and key-up records.
void type_key(WORD virtual_key, wchar_t character, DWORD state = 0) {
    INPUT_RECORD records[2] = {key_record(true, virtual_key, character, state),
                               key_record(false, virtual_key, character, state)};
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(console_in(), records, 2, &written));
}

void type_text(const std::string& text) {
    for (char c : text) type_key(static_cast<WORD>(VkKeyScanW(c) & 0xFF), static_cast<wchar_t>(c));
}

// The console as the game is to find it and give it back.
struct ConsoleState {
    DWORD input_mode = 0, output_mode = 0;
    CONSOLE_CURSOR_INFO cursor{};
    UINT input_code_page = 0, output_code_page = 0;
};

ConsoleState console_state() {
    ConsoleState s;
    GetConsoleMode(console_in(), &s.input_mode);
    GetConsoleMode(console_out(), &s.output_mode);
    GetConsoleCursorInfo(console_out(), &s.cursor);
    s.input_code_page = GetConsoleCP();
    s.output_code_page = GetConsoleOutputCP();
    return s;
}

void expect_given_back(const ConsoleState& before) {
    ConsoleState after = console_state();
    EXPECT_EQ(after.input_mode, before.input_mode);
    EXPECT_EQ(after.output_mode, before.output_mode);
    EXPECT_EQ(after.cursor.dwSize, before.cursor.dwSize);
    EXPECT_EQ(after.cursor.bVisible, before.cursor.bVisible);
    EXPECT_EQ(after.input_code_page, before.input_code_page);
    EXPECT_EQ(after.output_code_page, before.output_code_page);
}

// A console as a player may leave it: a line of text, the cursor hidden
// and small, the colours of the player's choice, line input with echo.
ConsoleState prepare_console(int columns, int rows, int buffer_rows = 0) {
    size_window(columns, rows, buffer_rows);
    FlushConsoleInputBuffer(console_in());
    SetConsoleTextAttribute(console_out(), 0x1E);
    const auto cells = static_cast<DWORD>(columns * std::max(rows, buffer_rows));
    DWORD done = 0;
    FillConsoleOutputCharacterW(console_out(), L'z', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(console_out(), 0x1E, cells, COORD{0, 0}, &done);
    CONSOLE_CURSOR_INFO hidden{40, FALSE};
    SetConsoleCursorInfo(console_out(), &hidden);
    SetConsoleMode(console_in(), ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    return console_state();
}

TEST(WindowsConsole, DrawsOnlyWhatChangedAtTheTopLeftInTheConsolesColours) {
    const ConsoleState before = prepare_console(90, 30);
    start_terminal_console();
    goto_xy(35, 1);
    write_text("TORVANE");
    type_text("a");
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(buffer_row(0, 90), padded(std::string(34, ' ') + "TORVANE", 90));
    // What the player left in the window is blanked, beside the game too.
    EXPECT_EQ(buffer_row(29, 90), std::string(90, ' '));
    EXPECT_EQ(attributes_at(34, 0), 0x1E);
    EXPECT_EQ(attributes_at(85, 29), 0x1E);
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(console_out(), &info);
    EXPECT_EQ(info.dwCursorPosition.X, 41);
    EXPECT_EQ(info.dwCursorPosition.Y, 0);
    CONSOLE_CURSOR_INFO cursor;
    GetConsoleCursorInfo(console_out(), &cursor);
    EXPECT_TRUE(cursor.bVisible);

    // A cell written behind the game's back stays as it is when another
    // changes: only what changed is written.
    DWORD done = 0;
    WriteConsoleOutputCharacterW(console_out(), L"#", 1, COORD{0, 5}, &done);
    // Each byte of the screen shows in its one cell: printable ASCII and
    // Latin-1's letters and signs as themselves, any other byte as '?'.
    const struct {
        char byte;
        wchar_t shown;
    } cells[] = {{'x', L'x'},       {'\x01', L'?'},    {'\x1F', L'?'},   {' ', L' '},
                 {'~', L'~'},       {'\x7F', L'?'},    {'\x80', L'?'},   {'\x9F', L'?'},
                 {'\xA0', L'\xA0'}, {'\xE9', L'\xE9'}, {'\xFF', L'\xFF'}};
    std::wstring expected;
    goto_xy(1, 3);
    for (const auto& cell : cells) {
        write_char(cell.byte);
        expected += cell.shown;
    }
    type_text("b");
    EXPECT_EQ(read_key(), 'b');
    EXPECT_EQ(buffer_row(5).substr(0, 1), "#");
    EXPECT_EQ(buffer_cells(2).substr(0, expected.size() + 1), expected + L' ');

    end_console();
    expect_given_back(before);
    // The cursor rests below the last screen, for what comes next.
    GetConsoleScreenBufferInfo(console_out(), &info);
    EXPECT_EQ(info.dwCursorPosition.X, 0);
    EXPECT_EQ(info.dwCursorPosition.Y, 3);
    EXPECT_EQ(buffer_row(0, 90), padded(std::string(34, ' ') + "TORVANE", 90));
}

TEST(WindowsConsole, AWindowOfMoreCellsThanOneCallTakesIsDrawnWholeOverATallerBuffer) {
    // 200x50 is 10000 cells: the window is read and written in bands. The
    // buffer below it, scrolled-back lines, is the player's and stays.
    prepare_console(200, 50, 300);
    start_terminal_console();
    goto_xy(35, 1);
    write_text("TORVANE");
    goto_xy(1, 25);
    write_text("last");
    type_text("a");
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(buffer_row(0, 200), padded(std::string(34, ' ') + "TORVANE", 200));
    EXPECT_EQ(buffer_row(24, 200), padded("last", 200));
    EXPECT_EQ(buffer_row(49, 200), std::string(200, ' '));
    EXPECT_EQ(buffer_row(50, 200), std::string(200, 'z'));
    EXPECT_EQ(buffer_row(299, 200), std::string(200, 'z'));
    end_console();
}

TEST(WindowsConsole, SmallWindowShowsTheNoticeDropsKeysAndGivesTheGameBack) {
    const ConsoleState before = prepare_console(70, 20);
    start_terminal_console();
    goto_xy(35, 1);
    write_text("TORVANE");
    std::string seen_while_small;
    std::thread player([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        seen_while_small = buffer_row(0, 70);
        type_text("q");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        size_window(80, 25);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        type_text("k");
    });
    const int key = read_key();
    player.join();
    EXPECT_EQ(seen_while_small,
              padded("TORVANE needs a terminal of at least 80 columns and 25 rows.", 70));
    EXPECT_EQ(key, 'k') << "a key typed while the notice showed reached the game";
    EXPECT_EQ(buffer_row(0), padded(std::string(34, ' ') + "TORVANE"));
    EXPECT_EQ(buffer_row(1), std::string(80, ' '));
    end_console();
    expect_given_back(before);
}

TEST(WindowsConsole, KeysTypedAheadDuringAPauseComeFirstInOrder) {
    prepare_console(80, 25);
    start_terminal_console();
    type_text("a");
    type_key(VK_UP, 0, ENHANCED_KEY);
    type_key('N', L'n', LEFT_ALT_PRESSED);
    type_text("b");
    // What the read's buffer holds past the records it received is no key.
    CONSOLE_CALLS.read_input = [](HANDLE in, INPUT_RECORD* records, DWORD size, DWORD* count) {
        for (DWORD i = 0; i < size; ++i) records[i] = key_record(true, 'Z', L'z');
        return SYSTEM_CONSOLE_CALLS.read_input(in, records, size, count);
    };
    const auto started = std::chrono::steady_clock::now();
    pause_ms(150);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
    const int expected[] = {'a', 0, 72, 0, '1', 'b'};
    for (int e : expected) EXPECT_EQ(static_cast<unsigned char>(read_key()), e);
    type_text("c");
    EXPECT_EQ(read_key(), 'c');
    CONSOLE_CALLS = SYSTEM_CONSOLE_CALLS;
    end_console();
}

// A console call made to fail, and how the game then stops.
struct FailedCall {
    const char* label;
    void (*plant)();
    std::string outcome;
};

TEST(WindowsConsole, AFailedConsoleCallStopsTheGameWithItsCauseAndGivesTheConsoleBack) {
    const std::vector<FailedCall> cases = {
        // Input that can no longer be read is the end of keyboard input.
        {"the count of the input's records fails",
         [] {
             CONSOLE_CALLS.get_number_of_input_events = [](HANDLE, DWORD*) {
                 ::SetLastError(ERROR_BROKEN_PIPE);
                 return FALSE;
             };
         },
         "stopped: Read past end of file"},
        {"the read fails after the count found records",
         [] {
             CONSOLE_CALLS.read_input = [](HANDLE, INPUT_RECORD*, DWORD, DWORD*) {
                 ::SetLastError(ERROR_BROKEN_PIPE);
                 return FALSE;
             };
         },
         "stopped: Read past end of file"},
        {"the read finds its handle invalid",
         [] {
             CONSOLE_CALLS.read_input = [](HANDLE, INPUT_RECORD*, DWORD, DWORD*) {
                 ::SetLastError(ERROR_INVALID_HANDLE);
                 return FALSE;
             };
         },
         "stopped: Invalid file handle"},
        // A failure to draw is reported by its own cause.
        {"the window's size cannot be read",
         [] {
             CONSOLE_CALLS.get_screen_buffer_info = [](HANDLE, CONSOLE_SCREEN_BUFFER_INFO*) {
                 ::SetLastError(ERROR_GEN_FAILURE);
                 return FALSE;
             };
         },
         "stopped: Unknown Run-Time error : 031"},
        {"a write of cells fails",
         [] {
             CONSOLE_CALLS.write_output = [](HANDLE, const CHAR_INFO*, COORD, COORD, SMALL_RECT*) {
                 ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                 return FALSE;
             };
         },
         "stopped: Unknown Run-Time error : 008"},
        {"the cursor cannot be placed",
         [] {
             CONSOLE_CALLS.set_cursor_position = [](HANDLE, COORD) {
                 ::SetLastError(ERROR_ACCESS_DENIED);
                 return FALSE;
             };
         },
         "stopped: Access denied"},
    };
    // One console for every case, as the program has one.
    const ConsoleState before = prepare_console(80, 25);
    start_terminal_console();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FlushConsoleInputBuffer(console_in());
        clear_screen();
        write_text(c.label);
        c.plant();
        type_text("a");
        EXPECT_EQ(outcome_of([] { read_key(); }), c.outcome);
        CONSOLE_CALLS = SYSTEM_CONSOLE_CALLS;
    }
    end_console();
    expect_given_back(before);
}

TEST(WindowsConsole, CtrlCEndsTheGameAtItsNextWaitAndGivesTheConsoleBack) {
    const ConsoleState before = prepare_console(80, 25);
    start_terminal_console();
    write_text("betting");
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    // The event is taken at the next wait, not in the middle of the game's
    // work: a save in progress is finished first.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    write_text(" on");
    int status = 0;
    try {
        read_key();
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    EXPECT_EQ(static_cast<unsigned>(status), 0xC000013AU);
    end_console();
    expect_given_back(before);
    EXPECT_EQ(buffer_row(0).substr(0, 10), "betting on");
}

TEST(WindowsConsole, AnAbortGivesTheConsoleBack) {
    const ConsoleState before = prepare_console(80, 25);
    EXPECT_DEATH(
        {
            start_terminal_console();
            std::abort();
        },
        "");
    expect_given_back(before);
}

}  // namespace
