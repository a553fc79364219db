// The browser's keydown events as console events: a table of events in
// (KeyboardEvent's code and key, the modifiers held) and events out, for
// every kind of key the game reads in the browser.
#include "screen/web/key_events.h"

#include <gtest/gtest.h>

#include "screen/console.h"

namespace {

constexpr int SHIFT = BROWSER_SHIFT, CTRL = BROWSER_CTRL, ALT = BROWSER_ALT, META = BROWSER_META;

struct Row {
    const char* code;
    const char* key;
    int modifiers;
    int event;
};

void expect_rows(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        EXPECT_EQ(browser_key_event(r.code, r.key, r.modifiers), r.event)
            << r.code << " " << r.key << " modifiers " << r.modifiers;
    }
}

TEST(BrowserKeys, CharactersUpToU00FFAreTheirBytes) {
    expect_rows({
        {"KeyA", "a", 0, 'a'},
        {"KeyX", "X", SHIFT, 'X'},
        {"Digit1", "1", 0, '1'},
        {"Numpad8", "8", 0, '8'},
        {"Space", " ", 0, ' '},
        {"Period", ".", 0, '.'},
        {"Semicolon", "\xC3\xA9", 0, 0xE9},                  // é on a French layout
        {"BracketLeft", "\xC3\xBF", 0, 0xFF},                // ÿ
        {"KeyE", "\xE2\x82\xAC", CTRL | ALT, NO_KEY_EVENT},  // AltGr+E: € has no byte
        {"KeyQ", "@", CTRL | ALT, '@'},                      // AltGr+Q on a German layout
        {"KeyA", "\xC4\x80", 0, NO_KEY_EVENT},               // U+0100
        {"Enter", "Enter", 0, 13},
        {"NumpadEnter", "Enter", 0, 13},
        {"Backspace", "Backspace", 0, 8},
        {"Tab", "Tab", 0, 9},
        {"Escape", "Escape", 0, 27},
    });
}

TEST(BrowserKeys, KeysWithoutACharacterGiveThePCCodes) {
    expect_rows({
        {"ArrowUp", "ArrowUp", 0, extended(72)},
        {"ArrowDown", "ArrowDown", 0, extended(80)},
        {"ArrowLeft", "ArrowLeft", 0, extended(75)},
        {"ArrowRight", "ArrowRight", 0, extended(77)},
        {"Home", "Home", 0, extended(71)},
        {"End", "End", 0, extended(79)},
        {"PageUp", "PageUp", 0, extended(73)},
        {"PageDown", "PageDown", 0, extended(81)},
        {"Insert", "Insert", 0, extended(82)},
        {"Delete", "Delete", 0, extended(83)},
        {"F1", "F1", 0, extended(59)},
        {"F10", "F10", 0, extended(68)},
        {"F11", "F11", 0, extended(133)},
        {"F12", "F12", 0, extended(134)},
        {"Tab", "Tab", SHIFT, extended(15)},
        {"Tab", "Unidentified", SHIFT, extended(15)},  // WebKitGTK's Shift+Tab
        // The keypad without NumLock: its place, the cursor key's name.
        {"Numpad8", "ArrowUp", 0, extended(72)},
        {"NumpadDecimal", "Delete", 0, extended(83)},
    });
}

TEST(BrowserKeys, ModifiersPickThePCsVariants) {
    expect_rows({
        {"F1", "F1", SHIFT, extended(84)},
        {"F1", "F1", CTRL, extended(94)},
        {"F1", "F1", ALT, extended(104)},
        {"F12", "F12", SHIFT, extended(136)},
        {"F12", "F12", CTRL, extended(138)},
        {"F12", "F12", ALT, extended(140)},
        // Alt goes before Ctrl, Ctrl before Shift.
        {"F5", "F5", CTRL | SHIFT, extended(98)},
        {"F5", "F5", ALT | CTRL, extended(108)},
        {"ArrowUp", "ArrowUp", CTRL, extended(141)},
        {"ArrowUp", "ArrowUp", ALT, extended(152)},
        {"Home", "Home", CTRL, extended(119)},
        // A combination without a code of its own gives the plain key.
        {"ArrowUp", "ArrowUp", SHIFT, extended(72)},
    });
}

TEST(BrowserKeys, AltWithLettersDigitsAndPunctuationByTheirPlaces) {
    expect_rows({
        {"KeyN", "n", ALT, extended(49)},
        {"KeyM", "m", ALT, extended(50)},
        {"KeyQ", "q", ALT, extended(16)},
        {"KeyN", "N", ALT | SHIFT, extended(49)},
        // The place names the key whatever the layout types on it.
        {"KeyZ", "y", ALT, extended(44)},
        {"Digit1", "1", ALT, extended(120)},
        {"Digit9", "9", ALT, extended(128)},
        {"Digit0", "0", ALT, extended(129)},
        {"Minus", "-", ALT, extended(130)},
        {"Equal", "=", ALT, extended(131)},
        {"Comma", ",", ALT, extended(51)},
        {"Period", ".", ALT, extended(52)},
        {"Slash", "/", ALT, extended(53)},
        // The PC has no Alt code for these: the browser keeps them.
        {"Semicolon", ";", ALT, NO_KEY_EVENT},
        {"Enter", "Enter", ALT, NO_KEY_EVENT},
        {"Tab", "Tab", ALT, NO_KEY_EVENT},
    });
}

TEST(BrowserKeys, CtrlWithLettersIsTheirControlCharacters) {
    expect_rows({
        {"KeyA", "a", CTRL, 1},
        {"KeyZ", "z", CTRL, 26},
        {"KeyH", "h", CTRL, 8},
        {"KeyC", "c", CTRL, KEY_INTERRUPT},
        {"KeyC", "C", CTRL | SHIFT, KEY_INTERRUPT},
        {"Digit2", "2", CTRL, extended(3)},
        {"Space", " ", CTRL, extended(3)},
        // The browser's zoom and tabs stay the browser's.
        {"Minus", "-", CTRL, NO_KEY_EVENT},
        {"Digit0", "0", CTRL, NO_KEY_EVENT},
        {"Tab", "Tab", CTRL, NO_KEY_EVENT},
        {"Tab", "Tab", CTRL | SHIFT, NO_KEY_EVENT},
        {"Tab", "Unidentified", CTRL | SHIFT, NO_KEY_EVENT},
    });
}

TEST(BrowserKeys, KeysTheGameDoesNotReadAreLeftToTheBrowser) {
    expect_rows({
        {"ShiftLeft", "Shift", SHIFT, NO_KEY_EVENT},
        {"ControlLeft", "Control", CTRL, NO_KEY_EVENT},
        {"AltLeft", "Alt", ALT, NO_KEY_EVENT},
        {"CapsLock", "CapsLock", 0, NO_KEY_EVENT},
        {"Quote", "Dead", 0, NO_KEY_EVENT},
        {"", "Unidentified", 0, NO_KEY_EVENT},
        {"", "", 0, NO_KEY_EVENT},
        {"KeyA", "a", META, NO_KEY_EVENT},
        {"ArrowUp", "ArrowUp", META, NO_KEY_EVENT},
        {"PrintScreen", "PrintScreen", 0, NO_KEY_EVENT},
    });
}

}  // namespace
