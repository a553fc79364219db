// The console calls of the Windows console backend, as a table that tests
// replace one at a time to make a call fail or give less than it was asked.
#pragma once

#include <windows.h>

// The calls that read the keyboard's records, lay out the window and draw
// it. They are the system's own; a test replaces one at a time.
struct ConsoleCalls {
    BOOL (*get_number_of_input_events)(HANDLE in, DWORD* count);
    BOOL (*read_input)(HANDLE in, INPUT_RECORD* records, DWORD size, DWORD* count);
    BOOL (*get_screen_buffer_info)(HANDLE out, CONSOLE_SCREEN_BUFFER_INFO* info);
    BOOL(*read_output)
    (HANDLE out, CHAR_INFO* cells, COORD size, COORD from, SMALL_RECT* area);
    BOOL(*write_output)
    (HANDLE out, const CHAR_INFO* cells, COORD size, COORD from, SMALL_RECT* area);
    BOOL (*set_cursor_position)(HANDLE out, COORD where);
};
extern ConsoleCalls CONSOLE_CALLS;
// The system's calls, to put back after a test.
extern const ConsoleCalls SYSTEM_CONSOLE_CALLS;
