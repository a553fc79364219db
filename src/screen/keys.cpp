// Key table: PC scan codes for named keys, alone and with Shift, Ctrl or
// Alt, and for Alt with a character; and the decoder of the control
// sequences that common terminals send for their keys.
#include "screen/keys.h"

#include <cstddef>

#include "screen/console.h"

namespace {

constexpr int ESC = 27;

// The PC's scan codes of a named key: alone, with Shift, with Ctrl, with
// Alt; 0 where the PC has no code of its own for the combination.
struct ScanCodes {
    int plain, shift, ctrl, alt;
};
// In the order of NamedKey, up to ShiftTab.
constexpr ScanCodes SCAN_CODES[] = {
    {72, 0, 141, 152},     // Up
    {80, 0, 145, 160},     // Down
    {75, 0, 115, 155},     // Left
    {77, 0, 116, 157},     // Right
    {71, 0, 119, 151},     // Home
    {79, 0, 117, 159},     // End
    {73, 0, 132, 153},     // PgUp
    {81, 0, 118, 161},     // PgDn
    {82, 0, 146, 162},     // Ins
    {83, 0, 147, 163},     // Del
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
    {15, 0, 0, 0},         // Shift+Tab
};

// Where `c` stands in `table`, or -1.
int index_in(const char* table, int c) {
    for (int i = 0; table[i] != '\0'; ++i) {
        if (table[i] == c) return i;
    }
    return -1;
}

// Final bytes that name a key after ESC [ and ESC O (Shift+Tab only after ESC [).
constexpr char LETTERS[] = "ABCDHFPQRSZ";
constexpr NamedKey LETTER_KEYS[] = {
    NamedKey::Up, NamedKey::Down, NamedKey::Right, NamedKey::Left, NamedKey::Home,    NamedKey::End,
    NamedKey::F1, NamedKey::F2,   NamedKey::F3,    NamedKey::F4,   NamedKey::ShiftTab};

// The numeric keypad in application mode, ESC O and a final byte: the
// characters its keys are labelled with.
constexpr char KEYPAD[] = "pqrstuvwxyMjklmnoX";
constexpr char KEYPAD_TYPES[] = "0123456789\r*+,-./=";

// The keys of ESC [ n ~ (vt220, xterm, rxvt and the Linux console).
struct TildeKey {
    int number;
    NamedKey key;
};
constexpr TildeKey TILDE_KEYS[] = {
    {1, NamedKey::Home},   {2, NamedKey::Insert},   {3, NamedKey::Delete}, {4, NamedKey::End},
    {5, NamedKey::PageUp}, {6, NamedKey::PageDown}, {7, NamedKey::Home},   {8, NamedKey::End},
    {11, NamedKey::F1},    {12, NamedKey::F2},      {13, NamedKey::F3},    {14, NamedKey::F4},
    {15, NamedKey::F5},    {17, NamedKey::F6},      {18, NamedKey::F7},    {19, NamedKey::F8},
    {20, NamedKey::F9},    {21, NamedKey::F10},     {23, NamedKey::F11},   {24, NamedKey::F12}};
// rxvt ends ESC [ n with ^ for Ctrl, $ for Shift and @ for both: the
// modifier parameter each stands for.
constexpr char TILDE_FINALS[] = "~$^@";
constexpr int TILDE_MODIFIERS[] = {1, 2, 5, 6};

// A control sequence as read: ESC [ or ESC O, its numeric parameters
// (an empty one counts as 1) and its final byte. No key has more than two
// parameters; a sequence with more than nine is no key's at all.
constexpr std::size_t MOST_NUMBERS = 9;
struct Sequence {
    int introducer = '[';
    bool console_function_key = false;  // the Linux console's ESC [ [
    bool numeric = true;                // parameters of digits and ';' only
    int numbers[MOST_NUMBERS] = {};
    std::size_t count = 0;
    int final = 0;
};

KeyEvents name_of(const Sequence& s) {
    if (s.console_function_key) {
        if (s.final < 'A' || s.final > 'E') return {};
        return {named_key_event(
            static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (s.final - 'A')))};
    }
    if (!s.numeric) return {};
    const int* n = s.numbers;
    const std::size_t count = s.count;
    const int keypad = index_in(KEYPAD, s.final);
    if (s.introducer == 'O' && keypad >= 0) return {KEYPAD_TYPES[keypad]};
    const int tilde = index_in(TILDE_FINALS, s.final);
    if (s.introducer == '[' && tilde >= 0) {
        if (count == 0 || count > 2) return {};
        for (const TildeKey& entry : TILDE_KEYS) {
            if (entry.number == n[0]) {
                return {modified_key_event(entry.key, count == 2 ? n[1] : TILDE_MODIFIERS[tilde])};
            }
        }
        return {};
    }
    const int letter = index_in(LETTERS, s.final);
    if (letter < 0 || (s.final == 'Z' && s.introducer != '[')) return {};
    // ESC [ A, ESC [ 1 ; m A, and the older ESC O m A.
    if (count > 2 || (count == 2 && n[0] != 1)) return {};
    return {modified_key_event(LETTER_KEYS[letter], count == 0 ? 1 : n[count - 1])};
}

bool parameter_byte(int c) {
    return c >= 0x30 && c <= 0x3F;
}
// rxvt's Shift+key ends with '$', which is otherwise an intermediate byte.
bool intermediate_byte(int c) {
    return c >= 0x20 && c <= 0x2F && c != '$';
}
bool final_byte(int c) {
    return c >= 0x20 && c <= 0x7E;
}

}  // namespace

int named_key_event(NamedKey key) {
    switch (key) {
        case NamedKey::Enter:
            return 13;
        case NamedKey::Backspace:
            return 8;
        default:
            return extended(SCAN_CODES[static_cast<int>(key)].plain);
    }
}

int modified_key_event(NamedKey key, int modifier) {
    if (key == NamedKey::Enter || key == NamedKey::Backspace || modifier < 2) {
        return named_key_event(key);
    }
    const ScanCodes& codes = SCAN_CODES[static_cast<int>(key)];
    int held = modifier - 1;
    int code = (held & (2 | 8)) ? codes.alt
               : (held & 4)     ? codes.ctrl
               : (held & 1)     ? codes.shift
                                : 0;
    return code != 0 ? extended(code) : named_key_event(key);
}

MaybeEvent alt_key_event(int byte) {
    static constexpr char TOP_ROW[] = "qwertyuiop";      // 16..25
    static constexpr char HOME_ROW[] = "asdfghjkl";      // 30..38
    static constexpr char LOW_ROW[] = "zxcvbnm";         // 44..50
    static constexpr char DIGIT_ROW[] = "1234567890-=";  // 120..131
    if (byte < 0 || byte > 127) return {};
    // Shift leaves the key as it is. The capitals are folded by hand: the
    // locale's small letters are not the keyboard's (Turkish folds I to
    // dotless i).
    const int c = byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte;
    auto find = [c](const char* row, int first) -> MaybeEvent {
        const int i = index_in(row, c);
        if (i < 0) return {};
        return {extended(first + i)};
    };
    if (auto e = find(TOP_ROW, 16)) return e;
    if (auto e = find(HOME_ROW, 30)) return e;
    if (auto e = find(LOW_ROW, 44)) return e;
    if (auto e = find(DIGIT_ROW, 120)) return e;
    switch (c) {
        case ',':
            return {extended(51)};
        case '.':
            return {extended(52)};
        case '/':
            return {extended(53)};
        default:
            return {};
    }
}

int byte_event(int byte) {
    if (byte == 0) return extended(3);
    return byte == 127 ? 8 : byte;
}

int decode_utf8(int first, FunctionRef<int()> next, FunctionRef<void(int)> unread) {
    // How many bytes follow the first, and the range of the second: the
    // shortest form only, no surrogates, nothing past U+10FFFF.
    int follow = 0;
    int low = 0x80, high = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) {
        follow = 1;
    } else if (first >= 0xE0 && first <= 0xEF) {
        follow = 2;
        if (first == 0xE0) low = 0xA0;
        if (first == 0xED) high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        follow = 3;
        if (first == 0xF0) low = 0x90;
        if (first == 0xF4) high = 0x8F;
    } else {
        return byte_event(first);
    }
    long code = first & (0x3F >> follow);
    for (int i = 0; i < follow; ++i) {
        int c = next();
        if (c < low || c > high) {
            if (c >= 0) unread(c);
            return byte_event(first);
        }
        code = code << 6 | (c & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return code <= 0xFF ? static_cast<int>(code) : -1;
}

KeyEvents decode_escape(FunctionRef<int()> next) {
    // Each pass decodes one key begun by an Esc; a second Esc, or one that
    // cuts a sequence short, begins the key of the next pass.
    for (;;) {
        int first = next();
        if (first < 0) return {ESC};
        if (first == ESC) continue;
        if (first != '[' && first != 'O') {
            if (MaybeEvent alt = alt_key_event(first)) return {*alt};
            return {};
        }
        // ESC [ always begins a control sequence, ESC O a keypad or SS3 key:
        // read up to the final byte, so that none of it reaches the game.
        Sequence s;
        s.introducer = first;
        int c = next();
        if (first == '[' && c == '[') {
            s.console_function_key = true;
            c = next();
        }
        if (!s.console_function_key && parameter_byte(c)) {
            s.numbers[s.count++] = 1;
            bool digits = false;
            for (; parameter_byte(c); c = next()) {
                if (c == ';') {
                    if (s.count >= MOST_NUMBERS) s.numeric = false;  // no key has that many
                    if (s.numeric) s.numbers[s.count++] = 1;
                    digits = false;
                } else if (c >= '0' && c <= '9') {
                    int& number = s.numbers[s.count - 1];
                    number = (digits ? number * 10 : 0) + (c - '0');
                    if (number > 10000) number = 10000;
                    digits = true;
                } else {
                    s.numeric = false;  // a private marker or a sub-parameter
                }
            }
        }
        while (intermediate_byte(c)) c = next();
        if (final_byte(c)) {
            s.final = c;
            return name_of(s);
        }
        // Cut short: by nothing more, by the next key's Esc, or by a key.
        if (c < 0) return {};
        if (c != ESC) return {byte_event(c)};
    }
}
