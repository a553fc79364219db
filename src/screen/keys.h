// The key table of the terminal: named keys and Alt combinations to the
// key events of the console (a byte, or a PC scan code for keys without a
// character), and the decoder of what follows an Esc.
#pragma once

#include <functional>
#include <optional>
#include <vector>

// Keys without a character that a terminal can name.
enum class NamedKey {
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    ShiftTab,
    Enter,
    Backspace
};

// The console event for a named key: a scan code event, or a byte for the
// keys that have one (Enter 13, Backspace 8).
int named_key_event(NamedKey key);

// The event of a named key with xterm's modifier parameter: 1, plus 1 for
// Shift, 2 for Alt, 4 for Ctrl and 8 for Meta (taken as Alt). As on the PC,
// Alt goes before Ctrl and Ctrl before Shift; a combination without a code of
// its own gives the plain key.
int modified_key_event(NamedKey key, int modifier);

// The scan code event of Alt with a character key, or nothing when the
// keyboard has no such combination.
std::optional<int> alt_key_event(int byte);

// The console event of a plain byte from the terminal: DEL is Backspace, and
// NUL (Ctrl-@, Ctrl-Space) is the PC's Ctrl-2, a key without a character that
// reads as 0, then 3.
int byte_event(int byte);

// Decodes one character of a UTF-8 terminal that begins with the byte
// `first`; `next` gives the bytes after it as for decode_escape, and `unread`
// takes back a byte that turned out to begin the next key. A character up to
// U+00FF gives its 8-bit byte (Latin-1), one key however many bytes it came
// in; a character beyond gives no key at all (-1). A byte that begins no
// character is a key of its own, as is the first byte of a character cut
// short (what it had of the rest is dropped).
int decode_utf8(int first, const std::function<int()>& next,
                const std::function<void(int)>& unread);

// Decodes what comes after an Esc byte. `next` gives the following bytes
// one at a time, or -1 when nothing more has arrived; the decoder takes only
// the bytes that belong to the key. The result is the events of the key (at
// most one): Esc itself, an Alt combination, the key a control sequence
// names, or none for a sequence that names no key. A sequence cut short
// gives none; when the byte that cuts it short is a key of its own (Enter,
// or an Esc that begins the next key), that key is the result.
std::vector<int> decode_escape(const std::function<int()>& next);
