// Fuzz target of the key decoder: the input is what a terminal sends, the
// bytes read the way the terminal backend reads them (a plain byte is one key,
// an Esc hands the bytes after it to decode_escape). The byte 0xFF begins a
// pause in the input: 0xFF twice is the byte 0xFF itself, 0xFF before any
// other byte is a moment in which nothing arrives (the decoder's next byte
// is -1 once), and the input ends with nothing more arriving, ever.
//
// Checked for every key: the decoder ends; every event is a byte or a key the
// console names; a complete sequence gives at most one event and no byte of
// it as a character; a sequence cut short gives Esc or nothing and leaves
// every key after it as it would be on its own.
//
// Every input is read twice: as a terminal of 8-bit characters sends it, and
// as a UTF-8 terminal does, where a byte from 0x80 up begins a character that
// decode_utf8 reads whole (also after an Esc, which then gives no key).
// Checked there: one key for a character, its byte only when the bytes read
// are that character's UTF-8 (or its first byte, cut short or no character),
// and no byte below 0x80 ever taken into a character.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "screen/console.h"
#include "screen/keys.h"

namespace {

constexpr int ESC = 27;
constexpr int PAUSE = -1;  // a token of the input: nothing arrives

[[noreturn]] void broken(const char* what, const std::vector<int>& tokens, std::size_t at) {
    std::fprintf(stderr, "\nkey decoder invariant broken: %s\nthe key at token %zu of:", what, at);
    for (int t : tokens) {
        if (t == PAUSE) {
            std::fprintf(stderr, " pause");
        } else {
            std::fprintf(stderr, " %02X", t);
        }
    }
    std::fprintf(stderr, "\n");
    __builtin_trap();
}

// The scan codes the console names: the named keys, Shift+Tab, NUL and the
// Alt combinations of the design note, and the modified keys of the PC.
bool named_code(int code) {
    static constexpr struct {
        int first, last;
    } NAMED[] = {
        {72, 72},   {80, 80},   {75, 75},   {77, 77},  // Up Down Left Right
        {71, 71},   {79, 79},   {73, 73},   {81, 81},  // Home End PgUp PgDn
        {82, 83},   {59, 68},   {133, 134},            // Ins Del, F1-F10, F11 F12
        {15, 15},                                      // Shift+Tab
        {3, 3},                                        // NUL, as the PC's Ctrl-2
        {16, 25},   {30, 38},   {44, 50},              // Alt+letters
        {120, 131}, {51, 53},                          // Alt+digits - =, Alt+comma period slash
        {84, 113},  {135, 140},                        // Shift, Ctrl and Alt+F1-F12
        {115, 119}, {132, 132},                        // Ctrl+Left Right End PgDn Home, PgUp
        {141, 141}, {145, 147},                        // Ctrl+Up, Down Ins Del
        {151, 153}, {155, 155}, {157, 157},            // Alt+Home Up PgUp, Left, Right
        {159, 163},                                    // Alt+End Down PgDn Ins Del
    };
    for (const auto& range : NAMED) {
        if (code >= range.first && code <= range.last) return true;
    }
    return false;
}

bool named_event(int event) {
    return event >= EXTENDED_KEY && named_code(event - EXTENDED_KEY);
}

// What the numeric keypad types in application mode: ESC O and this final.
int keypad_byte(int final) {
    if (final >= 'p' && final <= 'y') return '0' + (final - 'p');
    switch (final) {
        case 'M':
            return 13;
        case 'j':
            return '*';
        case 'k':
            return '+';
        case 'l':
            return ',';
        case 'm':
            return '-';
        case 'n':
            return '.';
        case 'o':
            return '/';
        case 'X':
            return '=';
        default:
            return -1;
    }
}

// How far the key that begins with an Esc at `at` reaches, as a terminal's
// sequences are built: ESC [ or ESC O, for ESC [ [ (the Linux console) no
// parameters, then parameter bytes 0-9 : ; < = > ?, intermediate bytes
// (space to '/', but rxvt's '$', which ends its Shift+keys), and one final
// byte: anything else printable. A byte that is none of these (a control
// byte, an Esc, a pause, a byte above 126, the end) cuts it short. ESC and
// one other byte is an Alt combination.
struct Extent {
    std::size_t length;   // tokens of the key, its Esc included
    bool complete;        // it ends with its final byte (or is an Alt combination)
    bool alt;             // Esc and one other byte
    int introducer = -1;  // '[' or 'O' for a sequence
    int final = -1;
};

Extent extent_at(const std::vector<int>& t, std::size_t at) {
    std::size_t i = at + 1;
    auto token = [&](std::size_t k) {
        return k < t.size() ? t[k] : PAUSE;
    };
    int first = token(i);
    if (first == PAUSE || first == ESC) return {1, false, false};
    if (first != '[' && first != 'O') return {2, true, true};
    ++i;
    bool console = first == '[' && token(i) == '[';
    if (console) ++i;
    if (!console) {
        while (token(i) >= 0x30 && token(i) <= 0x3F) ++i;
    }
    while (token(i) >= 0x20 && token(i) <= 0x2F && token(i) != '$') ++i;
    int last = token(i);
    if (last >= 0x20 && last <= 0x7E) return {i + 1 - at, true, false, first, last};
    return {i - at, false, false, first};
}

// A run of the backend's reading from token `from`: the events, and where
// each key that began with an Esc began.
struct Run {
    std::vector<int> events;
    std::vector<std::size_t> escapes;
};

// A UTF-8 character read by decode_utf8 from the token at `i` - 1 (its first
// byte, already taken), as the backend reads it; `i` ends after what it took.
// The event, or -1 for none.
int utf8_key(const std::vector<int>& t, std::size_t& i) {
    const std::size_t first = i - 1;
    bool given_back = false;
    int event = decode_utf8(
        t[first],
        [&]() -> int {
            if (given_back) broken("decode_utf8 read on after giving a byte back", t, first);
            return i < t.size() ? t[i++] : PAUSE;
        },
        [&](int c) {
            if (given_back || i == first + 1 || t[i - 1] != c) {
                broken("decode_utf8 gave back a byte it was not given last", t, first);
            }
            given_back = true;
            --i;
        });
    if (i - first > 4) broken("a character of more than four bytes", t, first);
    for (std::size_t k = first + 1; k < i; ++k) {
        if (t[k] != PAUSE && t[k] < 0x80)
            broken("a byte below 0x80 taken into a character", t, first);
    }
    if (event < -1 || event > 255) broken("a character that is no byte", t, first);
    // A character up to U+00FF is its byte, from its two bytes of UTF-8; a
    // byte that begins no character, or one cut short, is itself.
    const bool itself = event == byte_event(t[first]);
    const bool two_bytes = i - first == 2 && event >= 0x80 && t[first] == (0xC0 | (event >> 6)) &&
                           t[first + 1] == (0x80 | (event & 0x3F));
    if (event >= 0 && !itself && !two_bytes) {
        broken("a character's byte from bytes that are not its UTF-8", t, first);
    }
    return event;
}

Run run_from(const std::vector<int>& t, std::size_t from, bool utf8) {
    Run run;
    std::size_t i = from;
    while (i < t.size()) {
        int token = t[i++];
        if (token == PAUSE) continue;
        if (token != ESC && utf8 && token >= 0x80) {
            if (int event = utf8_key(t, i); event >= 0) run.events.push_back(event);
            continue;
        }
        if (token != ESC) {
            run.events.push_back(byte_event(token));
            continue;
        }
        std::size_t at = i - 1;
        long asked_after_end = 0;
        int last = PAUSE;
        const KeyEvents decoded = decode_escape([&]() -> int {
            if (i >= t.size()) {
                // The end of the input: nothing more arrives, however long it waits.
                if (++asked_after_end > 64) broken("the decoder does not end", t, at);
                return last = PAUSE;
            }
            return last = t[i++];
        });
        std::vector<int> events(decoded.begin(), decoded.end());
        // The character the last byte read begins: after Esc no key; as the
        // key that cut a sequence short, that character.
        if (utf8 && last >= 0x80) {
            if (events.size() > 1) broken("more than one event for one key", t, at);
            const int character = utf8_key(t, i);
            events =
                events.empty() || character < 0 ? std::vector<int>{} : std::vector<int>{character};
        }
        if (events.size() > 1) broken("more than one event for one key", t, at);
        for (int e : events) {
            if (!(e >= 0 && e <= 255) && !named_event(e)) {
                broken("an event that is neither a byte nor a named key", t, at);
            }
            run.events.push_back(e);
        }
        run.escapes.push_back(at);
    }
    return run;
}

bool ends_with(const std::vector<int>& whole, const std::vector<int>& tail, std::size_t extra) {
    if (whole.size() != tail.size() + extra) return false;
    for (std::size_t k = 0; k < tail.size(); ++k) {
        if (whole[extra + k] != tail[k]) return false;
    }
    return true;
}

void check_key(const std::vector<int>& t, std::size_t at, bool utf8) {
    const Extent x = extent_at(t, at);
    // In a UTF-8 terminal Esc and a character reaches past its first byte:
    // checked as the character is read.
    if (utf8 && x.alt && t[at + 1] >= 0x80) return;
    // What the key gives is the events of the run from it, less those of the
    // run from the first token after it: that is how the backend would read
    // those tokens on their own.
    const std::vector<int> whole = run_from(t, at, utf8).events;
    const std::vector<int> after = run_from(t, at + x.length, utf8).events;
    if (whole.size() < after.size() || whole.size() > after.size() + 1 ||
        !ends_with(whole, after, whole.size() - after.size())) {
        broken(x.complete ? "a complete sequence changed the keys after it"
                          : "a sequence cut short swallowed or changed the keys after it",
               t, at);
    }
    if (whole.size() == after.size()) return;  // the key gives nothing
    const int given = whole.front();
    if (!x.complete) {
        if (given != ESC) broken("a sequence cut short gave something but Esc", t, at);
    } else if (x.alt) {
        if (!named_event(given)) broken("Esc and a byte gave a character", t, at);
    } else if (given < EXTENDED_KEY) {
        if (x.introducer != 'O' || given != keypad_byte(x.final)) {
            broken("a byte of a complete sequence came out as a character", t, at);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Each key is checked against a run from the key after it: keep the
    // inputs short enough for that to stay fast.
    if (size > 512) return -1;
    std::vector<int> tokens;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != 0xFF) {
            tokens.push_back(data[i]);
        } else if (i + 1 < size && data[i + 1] == 0xFF) {
            tokens.push_back(0xFF);
            ++i;
        } else {
            tokens.push_back(PAUSE);
        }
    }
    for (bool utf8 : {false, true}) {
        const Run run = run_from(tokens, 0, utf8);
        for (std::size_t at : run.escapes) check_key(tokens, at, utf8);
    }
    return 0;
}
