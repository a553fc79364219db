// The account file as the browser keeps it: the value of a save, and the
// bytes a load reads from a value, whole, cut short or not hex at all.
#include "accounts/web/account_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes read(const std::string& value) {
    unsigned char bytes[8] = {};
    std::size_t got = value_bytes(value, bytes);
    return Bytes(bytes, bytes + got);
}

TEST(AccountValue, TheFilesBytesInOrderAsLowercaseHex) {
    const unsigned char bytes[8] = {0xDE, 0x03, 0xCA, 0x03, 0x0A, 0x00, 0xFF, 0x7F};
    char value[ACCOUNT_VALUE_CHARS];
    account_value(bytes, 8, value);
    EXPECT_EQ(std::string(value, sizeof value), "de03ca030a00ff7f");
    EXPECT_EQ(read("de03ca030a00ff7f"), Bytes(bytes, bytes + 8));
}

TEST(AccountValue, AValueThatIsNot16HexDigitsReadsAsAFileCutShort) {
    const struct {
        const char* value;
        Bytes bytes;
    } cases[] = {
        {"E803E8030A000A00", {0xE8, 0x03, 0xE8, 0x03, 0x0A, 0x00, 0x0A, 0x00}},
        {"", {}},
        {"e", {}},
        {"e803", {0xE8, 0x03}},
        {"e803e", {0xE8, 0x03}},
        {"e803e8030a000a0", {0xE8, 0x03, 0xE8, 0x03, 0x0A, 0x00, 0x0A}},
        {"e8 3e8030a000a00", {0xE8}},
        {"zz03e8030a000a00", {}},
        {"e803e8030a000ag0", {0xE8, 0x03, 0xE8, 0x03, 0x0A, 0x00, 0x0A}},
        {"+e803e8030a000a0", {}},
        // Longer than a whole value: never read as one.
        {"e803e8030a000a00", {0xE8, 0x03, 0xE8, 0x03, 0x0A, 0x00, 0x0A, 0x00}},
        {"e803e8030a000a000", {0xE8, 0x03, 0xE8, 0x03, 0x0A, 0x00, 0x0A}},
        {"e803e8030a000a00e803", {0xE8, 0x03, 0xE8, 0x03, 0x0A, 0x00, 0x0A}},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.value), c.bytes) << '"' << c.value << '"';
}

}  // namespace
