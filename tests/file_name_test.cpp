// Account file names in the locale's character set: the game's 8-bit
// characters as UTF-8 in a UTF-8 locale, the bytes as they are elsewhere.
#include "accounts/unix/file_name.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Runs `body` with the character set of `locale`, then puts the old one back.
template <typename Body>
void in_locale(const char* locale, Body body) {
    const std::string old = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, locale), nullptr) << locale;
    body();
    std::setlocale(LC_CTYPE, old.c_str());
}

TEST(FileName, EightBitCharactersAreUtf8InAUtf8Locale) {
    const std::pair<std::string, std::string> cases[] = {
        {"tester.dat", "tester.dat"},
        // What 0.2.0 named the file of "é", typed in a UTF-8 terminal as
        // C3 A9: the game now takes it as the one character 0xE9.
        {"\xe9.dat", "\xc3\xa9.dat"},
        {"Andr\xe9", "Andr\xc3\xa9"},
        {"\xa0\xff", "\xc2\xa0\xc3\xbf"},
        {"\x80\x9f", "\xc2\x80\xc2\x9f"},
        {"", ""},
    };
    in_locale("C.UTF-8", [&] {
        for (const auto& [name, file] : cases) EXPECT_EQ(system_file_name(name), file) << name;
    });
    in_locale("C", [&] {
        for (const auto& [name, file] : cases) EXPECT_EQ(system_file_name(name), name) << name;
    });
}

}  // namespace
