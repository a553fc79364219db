// The key table of the terminal: named keys and Alt combinations to console
// events, and what an Esc with the bytes after it gives.
#include "screen/keys.h"

#include <gtest/gtest.h>

#include "screen/console.h"

namespace {

// A loop over a key's events visits each once, forwards, and ends: the
// Windows console runs one over every key record's repeat count.
TEST(KeyEvents, ALoopVisitsEachEventOnceAndEnds) {
    for (const std::size_t count : {0u, 1u, 3u}) {
        const KeyEvents events('k', count);
        std::size_t seen = 0;
        for (auto it = events.begin(); it != events.end() && seen <= count; ++it) {
            EXPECT_EQ(*it, 'k');
            ++seen;
        }
        EXPECT_EQ(seen, count);
        seen = 0;
        for (auto it = events.begin(); it != events.end() && seen <= count; it++) ++seen;
        EXPECT_EQ(seen, count);
    }
}

TEST(KeyTable, NamedKeysGiveTheirScanCodes) {
    const std::pair<NamedKey, int> cases[] = {
        {NamedKey::Up, extended(72)},     {NamedKey::Down, extended(80)},
        {NamedKey::Left, extended(75)},   {NamedKey::Right, extended(77)},
        {NamedKey::Home, extended(71)},   {NamedKey::End, extended(79)},
        {NamedKey::PageUp, extended(73)}, {NamedKey::PageDown, extended(81)},
        {NamedKey::Insert, extended(82)}, {NamedKey::Delete, extended(83)},
        {NamedKey::F1, extended(59)},     {NamedKey::F5, extended(63)},
        {NamedKey::F10, extended(68)},    {NamedKey::F11, extended(133)},
        {NamedKey::F12, extended(134)},   {NamedKey::Enter, 13},
        {NamedKey::Backspace, 8},         {NamedKey::ShiftTab, extended(15)},
    };
    for (auto [key, event] : cases) EXPECT_EQ(named_key_event(key), event) << static_cast<int>(key);
}

TEST(KeyTable, AltCombinations) {
    const std::pair<int, int> cases[] = {
        {'q', 16},  {'p', 25},  {'a', 30},  {'l', 38},  {'z', 44},  {'m', 50}, {'n', 49}, {'N', 49},
        {'1', 120}, {'9', 128}, {'0', 129}, {'-', 130}, {'=', 131}, {',', 51}, {'.', 52}, {'/', 53},
    };
    for (auto [byte, scan] : cases) {
        ASSERT_TRUE(alt_key_event(byte).has_value()) << char(byte);
        EXPECT_EQ(*alt_key_event(byte), extended(scan)) << char(byte);
    }
    for (int byte : {int(';'), int('['), int('`'), int(' '), 200, 3})
        EXPECT_FALSE(alt_key_event(byte).has_value()) << byte;
    // The game keys hidden in Alt combinations: their second codes are "1", "2", "4", "x".
    EXPECT_EQ(*alt_key_event('n') - EXTENDED_KEY, '1');
    EXPECT_EQ(*alt_key_event('m') - EXTENDED_KEY, '2');
    EXPECT_EQ(*alt_key_event('.') - EXTENDED_KEY, '4');
    EXPECT_EQ(*alt_key_event('1') - EXTENDED_KEY, 'x');
}

TEST(KeyTable, BytesAreThemselvesButDel) {
    EXPECT_EQ(byte_event(127), 8);
    for (int byte : {8, 9, 13, 27, int('a'), 200}) EXPECT_EQ(byte_event(byte), byte);
}

// One row of a UTF-8 terminal: the bytes from a character's first on, the
// key they give (-1: none), and how many are left for the next key, the one
// given back included.
struct Utf8Case {
    std::string bytes;
    int event;
    std::size_t left = 0;
};

TEST(Utf8Decoder, EveryLeadBytesBoundsAndWhatBeginsNoCharacter) {
    const Utf8Case cases[] = {
        // Two bytes: up to U+00FF the 8-bit byte, beyond it no key.
        {"\xc2\x80", 0x80},
        {"\xc3\xa9", 0xE9},
        {"\xc3\xbf", 0xFF},
        {"\xc4\x80", -1},
        {"\xdf\xbf", -1},  // U+07FF, the last of two bytes
        // Three bytes, the surrogates left out.
        {"\xe0\xa0\x80", -1},
        {"\xed\x9f\xbf", -1},
        {"\xee\x80\x80", -1},
        {"\xef\xbf\xbf", -1},
        // Four bytes, up to U+10FFFF.
        {"\xf0\x90\x80\x80", -1},  // U+10000
        {"\xf1\x80\x80\x80", -1},
        {"\xf4\x8f\xbf\xbf", -1},  // U+10FFFF
        // Overlong forms: the first byte is a key, the rest left.
        {"\xc0\x80", 0xC0, 1},
        {"\xc1\xbf", 0xC1, 1},
        {"\xe0\x9f\xbf", 0xE0, 2},
        {"\xf0\x8f\xbf\xbf", 0xF0, 3},
        // Surrogates, and past U+10FFFF.
        {"\xed\xa0\x80", 0xED, 2},
        {"\xed\xbf\xbf", 0xED, 2},
        {"\xf4\x90\x80\x80", 0xF4, 3},
        {"\xf5\x80\x80\x80", 0xF5, 3},
        {"\xf8\x80", 0xF8, 1},
        {"\xff", 0xFF},
        // A continuation byte first, or out of range, ends the character.
        {"\x80", 0x80},
        {"\xbf\xbf", 0xBF, 1},
        {"\xc3\xc0", 0xC3, 1},
        {"\xc3\x7f", 0xC3, 1},
        {"\xe2\x82\xc0", 0xE2, 1},
        // Cut short by the next character's first byte, or by nothing more.
        {"\xc3\xc3\xa9", 0xC3, 2},
        {"\xe2\x82\xc3\xa9", 0xE2, 2},
        {"\xf0\x9f\x82", 0xF0},
        {"\xc3", 0xC3},
        // A byte below 0x80 is itself, DEL Backspace.
        {"a", 'a'},
        {"\x7f", 8},
    };
    for (const Utf8Case& c : cases) {
        std::size_t next = 1;
        std::string shown;
        for (unsigned char b : c.bytes) shown += " " + std::to_string(b);
        const int event = decode_utf8(
            static_cast<unsigned char>(c.bytes[0]),
            [&] {
                return next < c.bytes.size() ? static_cast<unsigned char>(c.bytes[next++]) : -1;
            },
            [&](int back) {
                // Only the byte read last goes back.
                ASSERT_GT(next, 1u) << shown;
                EXPECT_EQ(back, static_cast<unsigned char>(c.bytes[next - 1])) << shown;
                --next;
            });
        EXPECT_EQ(event, c.event) << shown;
        EXPECT_EQ(c.bytes.size() - next, c.left) << shown;
    }
}

// One row: the bytes after an Esc, the events they give, and how many of
// them are left for the next read.
struct EscapeCase {
    std::string following;
    std::vector<int> events;
    std::size_t left = 0;
};

void expect_decodes(const std::vector<EscapeCase>& cases) {
    for (const EscapeCase& c : cases) {
        const std::string& bytes = c.following;
        std::size_t next = 0;
        auto events = decode_escape(
            [&] { return next < bytes.size() ? static_cast<unsigned char>(bytes[next++]) : -1; });
        std::string shown = "ESC " + bytes;
        EXPECT_EQ(events, c.events) << shown;
        EXPECT_EQ(bytes.size() - next, c.left) << shown;
    }
}

constexpr int X = EXTENDED_KEY;

TEST(EscapeDecoder, KeypadTypesItsLabels) {
    expect_decodes({
        {"Op", {'0'}}, {"Oq", {'1'}}, {"Or", {'2'}}, {"Os", {'3'}},     {"Ot", {'4'}},
        {"Ou", {'5'}}, {"Ov", {'6'}}, {"Ow", {'7'}}, {"Ox", {'8'}},     {"Oy", {'9'}},
        {"OM", {13}},  {"Oj", {'*'}}, {"Ok", {'+'}}, {"Ol", {','}},     {"Om", {'-'}},
        {"On", {'.'}}, {"Oo", {'/'}}, {"OX", {'='}}, {"Ox8", {'8'}, 1},
    });
}

TEST(EscapeDecoder, NamedKeysInEveryCommonForm) {
    expect_decodes({
        // Cursor keys in both cursor modes.
        {"[A", {X + 72}},
        {"[B", {X + 80}},
        {"[C", {X + 77}},
        {"[D", {X + 75}},
        {"OA", {X + 72}},
        {"OB", {X + 80}},
        {"OC", {X + 77}},
        {"OD", {X + 75}},
        {"[Ax", {X + 72}, 1},
        // Home and End: xterm, SS3, vt220 and rxvt.
        {"[H", {X + 71}},
        {"[F", {X + 79}},
        {"OH", {X + 71}},
        {"OF", {X + 79}},
        {"[1~", {X + 71}},
        {"[4~", {X + 79}},
        {"[7~", {X + 71}},
        {"[8~", {X + 79}},
        {"[2~", {X + 82}},
        {"[3~", {X + 83}},
        {"[5~", {X + 73}},
        {"[6~", {X + 81}},
        // Function keys.
        {"OP", {X + 59}},
        {"OQ", {X + 60}},
        {"OR", {X + 61}},
        {"OS", {X + 62}},
        {"[11~", {X + 59}},
        {"[12~", {X + 60}},
        {"[13~", {X + 61}},
        {"[14~", {X + 62}},
        {"[15~", {X + 63}},
        {"[17~", {X + 64}},
        {"[18~", {X + 65}},
        {"[19~", {X + 66}},
        {"[20~", {X + 67}},
        {"[21~", {X + 68}},
        {"[23~", {X + 133}},
        {"[24~", {X + 134}},
        // The Linux console's F1 to F5.
        {"[[A", {X + 59}},
        {"[[B", {X + 60}},
        {"[[C", {X + 61}},
        {"[[D", {X + 62}},
        {"[[E", {X + 63}},
        {"[[Aq", {X + 59}, 1},
        {"[Z", {X + 15}},
    });
}

TEST(EscapeDecoder, ModifiedKeysGiveThePcScanCodes) {
    expect_decodes({
        {"[1;2P", {X + 84}},
        {"[21;2~", {X + 93}},
        {"[1;5P", {X + 94}},
        {"[21;5~", {X + 103}},
        {"[1;3P", {X + 104}},
        {"[21;3~", {X + 113}},
        {"[1;2S", {X + 87}},
        {"[15;5~", {X + 98}},
        {"[23;2~", {X + 135}},
        {"[24;2~", {X + 136}},
        {"[23;5~", {X + 137}},
        {"[24;5~", {X + 138}},
        {"[23;3~", {X + 139}},
        {"[24;3~", {X + 140}},
        {"[1;5D", {X + 115}},
        {"[1;5C", {X + 116}},
        {"[1;5F", {X + 117}},
        {"[6;5~", {X + 118}},
        {"[1;5H", {X + 119}},
        {"[5;5~", {X + 132}},
        {"[1;5A", {X + 141}},
        {"[1;5B", {X + 145}},
        {"[2;5~", {X + 146}},
        {"[3;5~", {X + 147}},
        {"[1;3H", {X + 151}},
        {"[1;3A", {X + 152}},
        {"[5;3~", {X + 153}},
        {"[1;3D", {X + 155}},
        {"[1;3C", {X + 157}},
        {"[1;3F", {X + 159}},
        {"[1;3B", {X + 160}},
        {"[6;3~", {X + 161}},
        {"[2;3~", {X + 162}},
        {"[3;3~", {X + 163}},
        // No code of its own: the plain key.
        {"[1;2A", {X + 72}},
        {"[3;2~", {X + 83}},
        {"[1;2H", {X + 71}},
        // Sums: Alt before Ctrl before Shift.
        {"[1;6P", {X + 94}},
        {"[3;7~", {X + 163}},
        {"[1;4B", {X + 160}},
        {"[1;8C", {X + 157}},
        // Older forms: xterm's ESC O m P, rxvt's ^ (Ctrl) and $ (Shift).
        {"O2P", {X + 84}},
        {"O5A", {X + 141}},
        {"[2^", {X + 146}},
        {"[11^", {X + 94}},
        {"[3$", {X + 83}},
        {"[3$a", {X + 83}, 1},
    });
}

TEST(EscapeDecoder, SequencesThatNameNoKeyAreSwallowedWhole) {
    expect_decodes({
        {"[200~a", {}, 1},  // bracketed paste
        {"[I", {}},         // focus
        {"[?1;2c", {}},     // a device's answer
        {"[<0;10;5M", {}},  // a mouse report
        {"[99~", {}},
        {"[1;5;7A", {}},
        {"[2;5A", {}},
        {"[1 q", {}},
        {"[[Z", {}},
        {"Oa", {}},
        {"OZ", {}},
        {"[5:3~", {}},
        {"[1;2;3;4;5;6;7;8;9;10;11;12~", {}},
        {"[2;1;1~", {}},
        {"[3;5;1~", {}},
        {"[123456789012345678901234567890~x", {}, 1},
        {"[1000002~", {}},  // past the cap, never Insert ("[2~")
    });
}

// A number stops growing at the cap, 10000: what its last digits would make
// of it (Insert, Ctrl+Up) is never read.
TEST(EscapeDecoder, NumbersPastTheCapReadAsTheCap) {
    auto decoded = [](const std::string& bytes) {
        std::size_t next = 0;
        return decode_escape(
            [&] { return next < bytes.size() ? static_cast<unsigned char>(bytes[next++]) : -1; });
    };
    for (const auto& [long_form, capped] : {std::pair{"[1000002~", "[10000~"},
                                            {"[1;1000005A", "[1;10000A"},
                                            {"[1;99999999999999999999995A", "[1;10000A"}}) {
        EXPECT_EQ(decoded(long_form), decoded(capped)) << long_form;
    }
}

TEST(EscapeDecoder, EscAndAlt) {
    expect_decodes({
        {"", {27}},
        {"n", {X + 49}},
        {"nx", {X + 49}, 1},
        {"1", {X + 120}},
        {";b", {}, 1},
        // NUL (Alt+Ctrl+Space) after it: no key, and nothing typed.
        {std::string(1, '\0'), {}},
        {std::string("\0k", 2), {}, 1},
        {"[", {}},  // Alt+[ is not a key: ESC [ begins a sequence
        // A second Esc begins the key.
        {"\x1b", {27}},
        {"\x1b[A", {X + 72}},
        {"\x1bn", {X + 49}},
    });
}

// Cut short by the end of what arrived: nothing, and no stray character.
// Cut short by a key: that key, and nothing swallowed after it.
TEST(EscapeDecoder, CutShortSequences) {
    expect_decodes({
        {"O", {}},
        {"[1", {}},
        {"[1;", {}},
        {"[1;5", {}},
        {"[[", {}},
        {"[24", {}},
        {"[1 ", {}},
        {"[1;\x1b[B", {X + 80}},
        {"[1;\x1b[Bk", {X + 80}, 1},
        {"[1\x1b", {27}},
        {"[1\r", {13}},
        {"O\x1bOx", {'8'}},
        {"[\x7f", {8}},
        {"[[\x1bOM", {13}},
    });
}

}  // namespace
