// The key table of the terminal: named keys and Alt combinations to console
// events, and what an Esc with the bytes after it gives.
#include "screen/keys.h"

#include <gtest/gtest.h>

#include "screen/console.h"

namespace {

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
        {NamedKey::Backspace, 8},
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

TEST(EscapeDecoder, TakesOnlyTheBytesOfItsKey) {
    struct Case {
        const char* name;
        std::vector<int> following;
        std::vector<int> events;
        std::size_t left;  // bytes left for the next read
    };
    const Case cases[] = {
        {"Esc alone", {}, {27}, 0},
        {"Alt+n", {'n', 'x'}, {extended(49)}, 1},
        {"Alt+1", {'1'}, {extended(120)}, 0},
        {"unknown CSI", {'[', '2', '0', '0', '~', 'a'}, {}, 1},
        {"CSI with parameters", {'[', '1', ';', '5', 'A'}, {}, 0},
        {"SS3", {'O', 'P', '4'}, {}, 1},
        {"cut-short CSI", {'['}, {}, 0},
        {"Alt+unlisted", {';', 'b'}, {}, 1},
        {"Alt+Esc", {27, 'b'}, {}, 1},
    };
    for (const Case& c : cases) {
        std::size_t next = 0;
        auto events =
            decode_escape([&] { return next < c.following.size() ? c.following[next++] : -1; });
        EXPECT_EQ(events, c.events) << c.name;
        EXPECT_EQ(c.following.size() - std::min(next, c.following.size()), c.left) << c.name;
    }
}

}  // namespace
