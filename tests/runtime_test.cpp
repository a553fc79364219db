// The run-time stop's report and messages, the checked store, the checked
// card index and the text join.
#include "screen/runtime.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "screen/hosted/frames.h"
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

}  // namespace
