// The key table of the terminal: named keys and Alt combinations to the
// key events of the console (a byte, or a PC scan code for keys without a
// character), and the decoder of what follows an Esc.
#pragma once

#include <cstddef>

#include "screen/function_ref.h"

// A run of key events: one event `count` times (none for a count of 0), as a
// sequence of events. What the key decoders give: at most one event for what
// follows an Esc, a record's repeat count of one for the console window.
class KeyEvents {
  public:
    class iterator {
      public:
        using value_type = int;
        using difference_type = std::ptrdiff_t;
        using pointer = const int*;
        using reference = const int&;
        iterator() = default;
        iterator(const int* event, std::size_t index) : event_(event), index_(index) {}
        const int& operator*() const { return *event_; }
        iterator& operator++() {
            ++index_;
            return *this;
        }
        iterator operator++(int) {
            iterator was = *this;
            ++index_;
            return was;
        }
        friend bool operator==(const iterator& a, const iterator& b) {
            return a.index_ == b.index_;
        }

      private:
        const int* event_ = nullptr;
        std::size_t index_ = 0;
    };
    using const_iterator = iterator;
    using value_type = int;
    using size_type = std::size_t;

    KeyEvents() = default;
    KeyEvents(int event, std::size_t count = 1) : event_(event), count_(count) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    iterator begin() const { return {&event_, 0}; }
    iterator end() const { return {&event_, count_}; }
    int front() const { return event_; }
    // The event at `index`; every index below the count holds the same one.
    int at(std::size_t) const { return event_; }
    int operator[](std::size_t) const { return event_; }

    // Equal to any sequence of events (a std::vector<int> of a test's table)
    // that holds the same events in the same order.
    template <typename Events>
    requires requires(const Events& e) {
        e.size();
        e.begin();
        e.end();
    }
    friend bool operator==(const KeyEvents& a, const Events& b) {
        if (a.size() != static_cast<std::size_t>(b.size())) return false;
        for (int e : b) {
            if (e != a.event_) return false;
        }
        return true;
    }
    friend bool operator==(const KeyEvents& a, const KeyEvents& b) {
        return a.count_ == b.count_ && (a.count_ == 0 || a.event_ == b.event_);
    }

  private:
    int event_ = 0;
    std::size_t count_ = 0;
};

// The event of a key that may have none: has_value() and * as std::optional.
struct MaybeEvent {
    int event = -1;
    bool has_value() const { return event >= 0; }
    explicit operator bool() const { return has_value(); }
    int operator*() const { return event; }
};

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
MaybeEvent alt_key_event(int byte);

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
int decode_utf8(int first, FunctionRef<int()> next, FunctionRef<void(int)> unread);

// Decodes what comes after an Esc byte. `next` gives the following bytes
// one at a time, or -1 when nothing more has arrived; the decoder takes only
// the bytes that belong to the key. The result is the events of the key (at
// most one): Esc itself, an Alt combination, the key a control sequence
// names, or none for a sequence that names no key. A sequence cut short
// gives none; when the byte that cuts it short is a key of its own (Enter,
// or an Esc that begins the next key), that key is the result.
KeyEvents decode_escape(FunctionRef<int()> next);
