// The console window's key records as console events: the translation of
// what the Windows console reads into the bytes and PC codes of the game,
// through the key table the terminal decoder uses. Free of <windows.h>, so
// that its table test runs on every platform.
#pragma once

#include <cstdint>

#include "screen/keys.h"

// The kinds of the console's input records, as the console numbers them.
enum : int {
    RECORD_KEY = 0x0001,
    RECORD_MOUSE = 0x0002,
    RECORD_WINDOW_SIZE = 0x0004,
    RECORD_MENU = 0x0008,
    RECORD_FOCUS = 0x0010
};

// An input record as the console delivers it: its kind, and for a key
// record KEY_EVENT_RECORD's fields.
struct ConsoleRecord {
    int kind = RECORD_KEY;
    bool key_down = true;
    int repeat = 1;
    int virtual_key = 0;
    char32_t character = 0;  // 0 for a key without one
    uint32_t state = 0;      // the KEY_* bits below
};

// The bits of the record's control key state, as the console numbers them.
enum : uint32_t {
    KEY_RIGHT_ALT = 0x0001,
    KEY_LEFT_ALT = 0x0002,
    KEY_RIGHT_CTRL = 0x0004,
    KEY_LEFT_CTRL = 0x0008,
    KEY_SHIFT = 0x0010,
    KEY_NUMLOCK = 0x0020,
    KEY_ENHANCED = 0x0100
};

// The virtual key codes the translation looks at, as the console numbers them.
namespace vk {
inline constexpr int TAB = 0x09;
inline constexpr int CLEAR = 0x0C;  // the keypad's centre without NumLock
inline constexpr int RETURN = 0x0D;
inline constexpr int MENU = 0x12;  // Alt
inline constexpr int ESCAPE = 0x1B;
inline constexpr int PRIOR = 0x21;
inline constexpr int NEXT = 0x22;
inline constexpr int END = 0x23;
inline constexpr int HOME = 0x24;
inline constexpr int LEFT = 0x25;
inline constexpr int UP = 0x26;
inline constexpr int RIGHT = 0x27;
inline constexpr int DOWN = 0x28;
inline constexpr int INSERT = 0x2D;
inline constexpr int DELETE_KEY = 0x2E;
inline constexpr int F1 = 0x70;
inline constexpr int F12 = 0x7B;
}  // namespace vk

// The console events of one input record, in order: none for a record other
// than a key's, a key-up, a lone modifier or a key the PC has no code for;
// the record's repeat count of the same event otherwise.
KeyEvents record_events(const ConsoleRecord& record);
