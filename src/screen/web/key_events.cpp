// The browser's keydown events as console events, through the key table
// the terminal decoder and the console window's records use.
#include "screen/web/key_events.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "screen/console.h"
#include "screen/keys.h"

namespace {

// The keys without a character, by the names KeyboardEvent gives them. The
// cursor block's keys have the same names as `code` and as `key`; the
// keypad without NumLock has its own `code` and these names as its `key`.
constexpr std::pair<std::string_view, NamedKey> NAMED_KEYS[] = {
    {"ArrowUp", NamedKey::Up},     {"ArrowDown", NamedKey::Down},
    {"ArrowLeft", NamedKey::Left}, {"ArrowRight", NamedKey::Right},
    {"Home", NamedKey::Home},      {"End", NamedKey::End},
    {"PageUp", NamedKey::PageUp},  {"PageDown", NamedKey::PageDown},
    {"Insert", NamedKey::Insert},  {"Delete", NamedKey::Delete},
    {"F1", NamedKey::F1},          {"F2", NamedKey::F2},
    {"F3", NamedKey::F3},          {"F4", NamedKey::F4},
    {"F5", NamedKey::F5},          {"F6", NamedKey::F6},
    {"F7", NamedKey::F7},          {"F8", NamedKey::F8},
    {"F9", NamedKey::F9},          {"F10", NamedKey::F10},
    {"F11", NamedKey::F11},        {"F12", NamedKey::F12},
};

// The keys with a control character, by their `key` names.
constexpr std::pair<std::string_view, int> CONTROL_KEYS[] = {
    {"Enter", 13}, {"Backspace", 8}, {"Tab", 9}, {"Escape", 27}};

// The punctuation keys that have an Alt code on the PC, by their places.
constexpr std::pair<std::string_view, char> ALT_PUNCTUATION[] = {
    {"Minus", '-'}, {"Equal", '='}, {"Comma", ','}, {"Period", '.'}, {"Slash", '/'}};

std::optional<NamedKey> named_key(std::string_view name) {
    for (auto [key_name, key] : NAMED_KEYS) {
        if (key_name == name) return key;
    }
    return std::nullopt;
}

// The letter or digit of a key's place ("KeyN" is n, "Digit1" is 1), which
// names the key whatever the keyboard layout types on it; 0 for another key.
char place_character(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
        return static_cast<char>(code[3] - 'A' + 'a');
    }
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
        return code[5];
    }
    return 0;
}

// The byte of a `key` that is one character up to U+00FF, or of a key with
// a control character; NO_KEY_EVENT for any other key.
int character_of(std::string_view key) {
    for (auto [name, byte] : CONTROL_KEYS) {
        if (name == key) return byte;
    }
    if (key.empty()) return NO_KEY_EVENT;
    std::size_t next = 1;
    auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(key[i]);
    };
    int event = decode_utf8(
        byte(0), [&]() { return next < key.size() ? byte(next++) : -1; }, [&](int) { --next; });
    // A name ("Shift", "Dead") is more than one character.
    if (next != key.size() || event < 0) return NO_KEY_EVENT;
    return event;
}

// Alt with a key: the letters and digits by their places, the punctuation
// the PC gives an Alt code by its place.
int alt_event(std::string_view code) {
    auto event_of = [](char c) {
        auto event = alt_key_event(c);
        return event ? *event : NO_KEY_EVENT;
    };
    if (char c = place_character(code)) return event_of(c);
    for (auto [place, c] : ALT_PUNCTUATION) {
        if (place == code) return event_of(c);
    }
    return NO_KEY_EVENT;
}

// Ctrl with a letter is its control character, as the PC types it (Ctrl+C
// the interrupt); Ctrl+2 and Ctrl+Space are the PC's NUL, 0 then 3. The
// browser keeps Ctrl with any other key (its zoom, its tabs).
int ctrl_event(std::string_view code) {
    char c = place_character(code);
    if (c == 'c') return KEY_INTERRUPT;
    if (c >= 'a' && c <= 'z') return c - 'a' + 1;
    if (c == '2' || code == "Space") return byte_event(0);
    return NO_KEY_EVENT;
}

}  // namespace

int browser_key_event(std::string_view code, std::string_view key, int modifiers) {
    const bool shift = (modifiers & BROWSER_SHIFT) != 0;
    const bool ctrl = (modifiers & BROWSER_CTRL) != 0;
    const bool alt = (modifiers & BROWSER_ALT) != 0;
    // The system's own key (Windows, Command) with anything is the system's.
    if ((modifiers & BROWSER_META) != 0) return NO_KEY_EVENT;
    std::optional<NamedKey> named = named_key(code);
    if (!named) named = named_key(key);
    if (named) {
        return modified_key_event(*named, 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0));
    }
    // Shift+Tab by its place too: WebKitGTK names what Shift gives on the
    // Tab key (the backward tab) "Unidentified".
    if (shift && (key == "Tab" || code == "Tab")) {
        return !alt && !ctrl ? named_key_event(NamedKey::ShiftTab) : NO_KEY_EVENT;
    }
    // Alt with Ctrl is AltGr where it types a character: that character.
    if (alt && ctrl) return character_of(key);
    if (alt) return alt_event(code);
    if (ctrl) return ctrl_event(code);
    return character_of(key);
}
