// The run-time stop's report and messages, the checked store, the checked
// card index and the text join.
#include "screen/runtime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include "screen/hosted/frames.h"
#include "screen/stack.h"
#include "stop_of.h"

namespace {

TEST(RunTimeStop, ReportHasTheFixedForm) {
    int16_t value = 0;
    RunTimeStop stop = stop_of([&] { store(value, 40000); });
    std::string report = stop_report(stop);
    std::istringstream lines(report);
    std::string line;
    std::getline(lines, line);
    EXPECT_TRUE(
        std::regex_match(line, std::regex("An unhandled exception occurred at 0x[0-9A-F]{8} :")))
        << line;
    std::getline(lines, line);
    EXPECT_EQ(line, "Range check error");
    // Caller lines, innermost first, each with an address; the routine that
    // failed is named.
    std::getline(lines, line);
    EXPECT_TRUE(std::regex_search(line, std::regex("^  \\$[0-9A-F]{8}  store\\(short&, int\\)$")))
        << line;
    EXPECT_GT(stop.frames.size(), 2u);
    // The walk ends at the thread's start: no frame past it, where a return
    // address would be 0.
    for (void* frame : stop.frames) EXPECT_NE(frame, nullptr);
    ASSERT_GE(report.size(), 2u);
    EXPECT_EQ(report.substr(report.size() - 2), "\n\n") << "the report ends with an empty line";
    // The first line locates the same place as the innermost caller line.
    EXPECT_EQ(report.substr(37, 8), report.substr(report.find('$') + 1, 8));
    // Each caller line's address is its frame's offset, as eight hexadecimal
    // digits of its low 32 bits.
    std::size_t at = 0;
    for (void* frame : stop.frames) {
        at = report.find("  $", at);
        ASSERT_NE(at, std::string::npos);
        Text name;
        char wanted[9];
        std::snprintf(wanted, sizeof wanted, "%08X",
                      static_cast<unsigned>(frame_offset(frame, name) & 0xFFFFFFFFu));
        EXPECT_EQ(report.substr(at + 3, 8), wanted);
        at += 3;
    }
}

TEST(RunTimeStop, MessagesByCode) {
    const std::pair<int, const char*> cases[] = {
        {201, "Range check error"},
        {215, "Arithmetic overflow"},
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "Access denied"},
        {6, "Invalid file handle"},
        {100, "Read past end of file"},
        {101, "Disk Full"},
        {102, "File not assigned"},
        {103, "File not open"},
        {105, "File not open for output"},
        {106, "Invalid input"},
        {104, "Unknown Run-Time error : 104"},
        {7, "Unknown Run-Time error : 007"},
    };
    for (auto [code, message] : cases) {
        EXPECT_EQ(stop_message(stop_of([code = code] { run_error(code); })), message) << code;
    }
}

TEST(CheckedStore, FitsOrStopsLeavingTheValue) {
    const std::pair<int, bool> cases[] = {
        {-32768, true}, {32767, true}, {0, true}, {-32769, false}, {32768, false}, {100000, false},
    };
    for (auto [value, fits] : cases) {
        int16_t target = 7;
        if (fits) {
            store(target, value);
            EXPECT_EQ(target, value);
        } else {
            EXPECT_EQ(stop_of([&target, value = value] { store(target, value); }).code,
                      ERR_RANGE_CHECK)
                << value;
            EXPECT_EQ(target, 7) << "a failed store leaves the value as it was";
        }
    }
}

TEST(CheckedStore, CardRowsOneToThirteen) {
    EXPECT_EQ(card_index(1), 0);
    EXPECT_EQ(card_index(13), 12);
    for (int row : {0, 14, -1})
        EXPECT_EQ(stop_of([row] { card_index(row); }).code, ERR_RANGE_CHECK);
}

TEST(TextJoin, KeepsTheFirst255Characters) {
    EXPECT_EQ(join("ab", "cd"), "abcd");
    EXPECT_EQ(join(std::string(252, 'a'), ".dat"), std::string(252, 'a') + ".da");
    EXPECT_EQ(join(std::string(254, 'a'), ".dat"), std::string(254, 'a') + ".");
    EXPECT_EQ(join(std::string(255, 'a'), ".dat").size(), 255u);
}

// Every way of making or growing a text keeps its first 255 characters,
// NUL-terminated for c_str, and nothing is lost below the limit.
TEST(Text, HoldsTheFirst255CharactersWhateverAddsThem) {
    const std::string long_text = std::string(250, 'a') + "bcdefghij";  // 259
    struct Case {
        const char* how;
        std::function<Text()> make;
        std::string expected;
    };
    const Case cases[] = {
        {"from a hosted string", [&] { return Text(long_text); }, long_text.substr(0, 255)},
        {"from a C string", [&] { return Text(long_text.c_str()); }, long_text.substr(0, 255)},
        {"+= a text",
         [&] {
             Text t(std::string(250, 'a'));
             t += "bcdefghij";
             return t;
         },
         long_text.substr(0, 255)},
        {"push_back",
         [&] {
             Text t;
             for (char c : long_text) t.push_back(c);
             return t;
         },
         long_text.substr(0, 255)},
        {"append from a position",
         [&] {
             Text t("xy");
             t.append(Text(long_text), 1, 300);
             return t;
         },
         "xy" + long_text.substr(1, 253)},
        {"resize past the limit",
         [&] {
             Text t("ab");
             t.resize(400, 'z');
             return t;
         },
         "ab" + std::string(253, 'z')},
        {"resize down, then pop_back",
         [&] {
             Text t(long_text);
             t.resize(10);
             t.pop_back();
             return t;
         },
         long_text.substr(0, 9)},
        {"substr", [&] { return Text(long_text).substr(248, 5); }, long_text.substr(248, 5)},
    };
    for (const Case& c : cases) {
        const Text t = c.make();
        EXPECT_EQ(std::string(t), c.expected) << c.how;
        EXPECT_EQ(t.size(), c.expected.size()) << c.how;
        EXPECT_EQ(t.c_str()[t.size()], '\0') << c.how;
        EXPECT_EQ(std::string(t.c_str()), c.expected) << c.how;
    }
}

// A text equals a hosted string only with the same characters, all of
// them: a longer string that begins with the text is another string.
TEST(Text, ComparesWithWholeStrings) {
    const Text full(std::string(255, 'a'));
    EXPECT_TRUE(full == std::string(255, 'a'));
    EXPECT_FALSE(full == std::string(256, 'a'));
    EXPECT_FALSE(full == (std::string(254, 'a') + "b"));
    EXPECT_TRUE(Text("x") == "x");
    EXPECT_FALSE(Text("x") == "xy");
    EXPECT_FALSE(Text("xy") == "x");
    EXPECT_TRUE(Text() == "");
    EXPECT_TRUE(std::string("abc") == Text("abc"));
    EXPECT_FALSE(Text("abc") == Text("abd"));
}

// The first of any of a set's characters, as the account names' checks on
// Windows and in the browser look for a folder's separator.
TEST(Text, FindsTheFirstOfAnyOfASetsCharacters) {
    struct Case {
        const char* text;
        const char* set;
        std::size_t from, found;
    };
    const Case cases[] = {
        {"acct", "/\\", 0, Text::npos}, {"a/b", "/\\", 0, 1}, {"a\\b/", "/\\", 0, 1},
        {"ab:c", "\\/:", 0, 2},         {"/a/", "/", 1, 2},   {"", "/", 0, Text::npos},
        {"abc", "", 0, Text::npos},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.text).find_first_of(c.set, c.from), c.found) << c.text << " " << c.set;
    }
}

}  // namespace
