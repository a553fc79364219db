// The console window's key records as console events: a table of records
// in and events out, for every kind of key the game reads on Windows.
#include "screen/key_records.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/console.h"

namespace {

// Added to a key's second code to make one event number, so Alt+N is expected as X + 49; taking X
// away again leaves the bare second code.
constexpr int X = EXTENDED_KEY;
constexpr uint32_t ALT = KEY_LEFT_ALT;
constexpr uint32_t CTRL = KEY_LEFT_CTRL;
constexpr uint32_t SHIFT = KEY_SHIFT;
// Windows reports AltGr as the right Alt together with the left Ctrl, so this state also looks
// like Ctrl+Alt; the character in the record is what tells the cases apart.
constexpr uint32_t ALTGR = KEY_RIGHT_ALT | KEY_LEFT_CTRL;
// Set for the separate cursor keys; the same keys on the keypad come without it.
constexpr uint32_t CURSOR_BLOCK = KEY_ENHANCED;
constexpr int VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_CAPITAL = 0x14, VK_LWIN = 0x5B,
              VK_NUMLOCK = 0x90, VK_NUMPAD7 = 0x67, VK_OEM_PERIOD = 0xBE, VK_OEM_1 = 0xBA;

// Sets three fields and leaves kind, key_down and repeat at the defaults of ConsoleRecord. The
// tables rely on those defaults meaning one press of a key.
ConsoleRecord key(int virtual_key, char32_t character, uint32_t state = 0) {
    ConsoleRecord r;
    r.virtual_key = virtual_key;
    r.character = character;
    r.state = state;
    return r;
}

// Works on its own copy, so a record built by key() can be passed straight in and only key_down
// differs.
ConsoleRecord released(ConsoleRecord r) {
    r.key_down = false;
    return r;
}

// The record would give 'a' if it were a key record, so an empty result can only come from its
// kind.
ConsoleRecord of_kind(int kind) {
    ConsoleRecord r = key('A', U'a');
    r.kind = kind;
    return r;
}

// An empty events list means that the record must give nothing. The label is a bare pointer, so
// its text has to outlive the call that reads the row.
struct Row {
    const char* what;
    ConsoleRecord record;
    std::vector<int> events;
};

// Compares whole lists, so a surplus, missing or misplaced event fails as well as a wrong one.
void expect_rows(const std::vector<Row>& rows) {
    for (const Row& row : rows) EXPECT_EQ(record_events(row.record), row.events) << row.what;
}

TEST(KeyRecords, CharactersUpToU00FFAreTheirBytes) {
    // The limit is tested from both sides: U+00FF still gives 0xFF, while U+0100, the next
    // character, gives an empty list. Esc must give 27 even when its character is 0.
    expect_rows({
        {"a", key('A', U'a'), {'a'}},
        {"Shift+x", key('X', U'X', SHIFT), {'X'}},
        {"digit 1", key('1', U'1'), {'1'}},
        {"e acute", key(0, U'\u00e9'), {0xE9}},
        {"y diaeresis", key(0, U'\u00ff'), {0xFF}},
        {"U+0100 has no byte", key(0, U'\u0100'), {}},
        {"euro sign has no byte", key(0, U'\u20ac'), {}},
        {"Enter", key(vk::RETURN, U'\r'), {13}},
        {"Backspace", key(0x08, U'\b'), {8}},
        {"Tab", key(vk::TAB, U'\t'), {9}},
        {"Esc", key(vk::ESCAPE, U'\x1b'), {27}},
        {"Esc as Wine gives it, without its character", key(vk::ESCAPE, 0), {27}},
        {"Ctrl+A", key('A', U'\x01', CTRL), {1}},
        {"a held: the repeat count",
         [] {
             // One record can stand for several presses: a repeat of 3 must come out as three
             // separate events.
             ConsoleRecord r = key('A', U'a');
             r.repeat = 3;
             return r;
         }(),
         {'a', 'a', 'a'}},
    });
}

TEST(KeyRecords, AltWithLettersGivesTheirScanCodes) {
    // The key decides here, not the character: N gives 49 with a Latin letter, a Cyrillic one or
    // none at all.
    expect_rows({
        {"Alt+N", key('N', U'n', ALT), {X + 49}},
        {"Alt+M", key('M', U'm', ALT), {X + 50}},
        {"Alt+period", key(VK_OEM_PERIOD, U'.', ALT), {X + 52}},
        {"Alt+1", key('1', U'1', ALT), {X + 120}},
        {"Alt+Q with the right Alt", key('Q', U'q', KEY_RIGHT_ALT), {X + 16}},
        {"Alt+Shift+Z", key('Z', U'Z', ALT | SHIFT), {X + 44}},
        {"Alt+N on a Cyrillic layout", key('N', U'\u0442', ALT), {X + 49}},
        {"Alt+N without a character", key('N', 0, ALT), {X + 49}},
        {"Alt+; has no PC code", key(VK_OEM_1, U';', ALT), {}},
    });
    // The second codes of Alt+N, Alt+M, Alt+period and Alt+1 are "1", "2",
    // "4" and "x": the game's keys, as the PC gives them.
    EXPECT_EQ(record_events(key('N', U'n', ALT)).at(0) - X, '1');
    // 50 is the character code of '2'. An empty result makes at(0) throw, which fails the test
    // instead of reading past the end.
    EXPECT_EQ(record_events(key('M', U'm', ALT)).at(0) - X, '2');
    EXPECT_EQ(record_events(key(VK_OEM_PERIOD, U'.', ALT)).at(0) - X, '4');
    EXPECT_EQ(record_events(key('1', U'1', ALT)).at(0) - X, 'x');
}

TEST(KeyRecords, FunctionKeysAloneAndWithShiftCtrlAlt) {
    for (int f = 0; f < 12; ++f) {
        // F1-F10 from 59, 84, 94 and 104; F11 and F12 from 133, 135, 137 and 139.
        auto code = [f](int low, int high) {
            // With low 59 and high 133, F10 (f = 9) gives 59 + 9 = 68, F11 (f = 10) gives 133 and
            // F12 gives 134.
            return X + (f < 10 ? low + f : high + f - 10);
        };
        const int virtual_key = vk::F1 + f;
        // Appended rather than "F" + a temporary: GCC 12 at -O3 warns about
        // the latter's copy (-Wrestrict) where there is no overlap.
        std::string name = "F";
        name += std::to_string(f + 1);
        // The joined labels are temporaries that live until the end of this whole statement, so
        // their c_str() pointers stay valid while expect_rows runs.
        expect_rows({
            {name.c_str(), key(virtual_key, 0), {code(59, 133)}},
            {("Shift+" + name).c_str(), key(virtual_key, 0, SHIFT), {code(84, 135)}},
            {("Ctrl+" + name).c_str(), key(virtual_key, 0, CTRL), {code(94, 137)}},
            {("Alt+" + name).c_str(), key(virtual_key, 0, ALT), {code(104, 139)}},
        });
    }
}

TEST(KeyRecords, CursorBlockInsAndDelWithCtrlAndAlt) {
    // The second codes of one key: alone, with Ctrl and with Alt. Shift has no column because it
    // must give the plain code.
    struct Codes {
        const char* name;
        int virtual_key, plain, ctrl, alt;
    };
    const Codes keys[] = {
        {"Up", vk::UP, 72, 141, 152},      {"Down", vk::DOWN, 80, 145, 160},
        {"Left", vk::LEFT, 75, 115, 155},  {"Right", vk::RIGHT, 77, 116, 157},
        {"Home", vk::HOME, 71, 119, 151},  {"End", vk::END, 79, 117, 159},
        {"PgUp", vk::PRIOR, 73, 132, 153}, {"PgDn", vk::NEXT, 81, 118, 161},
        {"Ins", vk::INSERT, 82, 146, 162}, {"Del", vk::DELETE_KEY, 83, 147, 163},
    };
    for (const Codes& k : keys) {
        const std::string name = k.name;
        // The last row leaves out CURSOR_BLOCK and still expects the plain code, so the result
        // must not depend on that flag.
        expect_rows({
            {name.c_str(), key(k.virtual_key, 0, CURSOR_BLOCK), {X + k.plain}},
            {("Shift+" + name).c_str(), key(k.virtual_key, 0, CURSOR_BLOCK | SHIFT), {X + k.plain}},
            {("Ctrl+" + name).c_str(), key(k.virtual_key, 0, CURSOR_BLOCK | CTRL), {X + k.ctrl}},
            {("Alt+" + name).c_str(), key(k.virtual_key, 0, CURSOR_BLOCK | ALT), {X + k.alt}},
            {("keypad " + name + " without NumLock").c_str(), key(k.virtual_key, 0), {X + k.plain}},
        });
    }
}

TEST(KeyRecords, ShiftTabKeypadAndAltGr) {
    // With the AltGr state a character wins over the modifiers: Q with '@' gives '@', not the code
    // of Alt+Q, and N without a character gives nothing. A character composed on the keypad
    // arrives with the release of Alt, the one release here that gives an event.
    expect_rows({
        {"Shift+Tab", key(vk::TAB, U'\t', SHIFT), {X + 15}},
        {"keypad 7 with NumLock", key(VK_NUMPAD7, U'7', KEY_NUMLOCK), {'7'}},
        {"keypad Enter", key(vk::RETURN, U'\r', KEY_ENHANCED | KEY_NUMLOCK), {13}},
        {"keypad centre without NumLock", key(vk::CLEAR, 0), {'5'}},
        {"AltGr+Q on a German layout", key('Q', U'@', ALTGR), {'@'}},
        {"AltGr+7 on a German layout", key('7', U'{', ALTGR), {'{'}},
        {"AltGr+E on a German layout: the euro sign has no byte", key('E', U'\u20ac', ALTGR), {}},
        {"Ctrl+Alt+N typing nothing", key('N', 0, ALTGR), {}},
        {"Alt and keypad 2, 3, 3: the digits type nothing", key(0x62, 0, ALT | KEY_NUMLOCK), {}},
        {"Alt released after keypad 2, 3, 3: the character composed",
         released(key(vk::MENU, U'\u00e9')),
         {0xE9}},
    });
}

TEST(KeyRecords, KeyUpOtherRecordsAndLoneModifiersGiveNothing) {
    // Alt released with character 0 gives nothing, unlike the release that carries a composed
    // character. The lone modifiers have their own state bit set, as they do while held, and must
    // still stay silent.
    expect_rows({
        {"a released", released(key('A', U'a')), {}},
        {"Up released", released(key(vk::UP, 0, CURSOR_BLOCK)), {}},
        {"Alt released", released(key(vk::MENU, 0)), {}},
        {"mouse", of_kind(RECORD_MOUSE), {}},
        {"window size", of_kind(RECORD_WINDOW_SIZE), {}},
        {"menu", of_kind(RECORD_MENU), {}},
        {"focus", of_kind(RECORD_FOCUS), {}},
        {"Shift", key(VK_SHIFT, 0, SHIFT), {}},
        {"Ctrl", key(VK_CONTROL, 0, CTRL), {}},
        {"Alt", key(vk::MENU, 0, ALT), {}},
        {"Caps Lock", key(VK_CAPITAL, 0), {}},
        {"Num Lock", key(VK_NUMLOCK, 0, KEY_NUMLOCK), {}},
        {"Windows key", key(VK_LWIN, 0, KEY_ENHANCED), {}},
        // Wine does not translate tmux's Home and End: they come as records
        // that name no key, and give nothing.
        {"a record naming no key", key(0, 0), {}},
    });
}

}  // namespace
