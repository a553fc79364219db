// The bare reference program on Windows: opens the console as torvane does
// (CONIN$ and CONOUT$), writes the title's last line, waits for one key and
// ends. torvane.exe's start-up under Wine is set beside it.
#include <windows.h>

int main() {
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE out =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) return 1;
    static const wchar_t LINE[] = L"Press any key to continue...";
    DWORD done = 0;
    if (!WriteConsoleW(out, LINE, sizeof LINE / sizeof LINE[0] - 1, &done, nullptr)) return 1;
    for (;;) {
        INPUT_RECORD record;
        if (!ReadConsoleInputW(in, &record, 1, &done)) return 1;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return 0;
    }
}
