// The screen model and the console services, through the test hook.
#include "screen/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "support/test_console.h"

namespace {

std::pair<int, int> cursor() {
    return {screen_model().column, screen_model().row};
}

TEST(Screen, WritesWrapAndScrollAtTheEdges) {
    start_test_console({});
    goto_xy(79, 1);
    write_text("abc");
    EXPECT_EQ(screen_rows()[0].substr(78), "ab");
    EXPECT_EQ(screen_rows()[1].substr(0, 2), "c ");
    EXPECT_EQ(cursor(), std::make_pair(2, 2));

    // Filling row 25 to its last cell scrolls at once.
    clear_screen();
    write_text("top");
    goto_xy(1, 25);
    write_text(std::string(80, 'z'));
    EXPECT_EQ(screen_rows()[23], std::string(80, 'z'));
    EXPECT_EQ(screen_rows()[24], std::string(80, ' '));
    EXPECT_EQ(screen_rows()[0], std::string(80, ' ')) << "row 1 scrolled off";
    EXPECT_EQ(cursor(), std::make_pair(1, 25));

    // A line end on row 25 scrolls too; one in the middle only moves down.
    clear_screen();
    goto_xy(5, 25);
    write_char('q');
    write_line_end();
    EXPECT_EQ(screen_rows()[23].substr(4, 1), "q");
    EXPECT_EQ(cursor(), std::make_pair(1, 25));
    goto_xy(5, 3);
    write_line_end();
    EXPECT_EQ(cursor(), std::make_pair(1, 4));
}

TEST(Screen, PositionsOffTheScreenAreIgnored) {
    start_test_console({});
    goto_xy(10, 10);
    for (auto [c, r] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-5, -5}}) {
        goto_xy(c, r);
        EXPECT_EQ(cursor(), std::make_pair(10, 10)) << c << "," << r;
    }
    goto_xy(80, 25);
    EXPECT_EQ(cursor(), std::make_pair(80, 25));
}

TEST(Screen, NumbersAndClear) {
    start_test_console({});
    write_number(-32768);
    write_char(' ');
    write_number(32767);
    write_char(' ');
    write_number(0);
    EXPECT_EQ(screen_rows()[0].substr(0, 15), "-32768 32767 0 ");
    clear_screen();
    EXPECT_EQ(screen_rows(), std::vector<std::string>(25, std::string(80, ' ')));
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

TEST(Keys, KeysWithoutACharacterReadAsTwoCodes) {
    start_test_console({'a', extended(72), 13});
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(read_key(), '\0');
    EXPECT_EQ(read_key(), 72);
    EXPECT_EQ(read_key(), '\r');
    try {
        read_key();
        FAIL() << "reading past the keys must be the end of input";
    } catch (const RunTimeStop& stop) {
        EXPECT_EQ(stop.code, ERR_READ_PAST_END);
    }
}

TEST(ReadLine, EchoesEditsAndEnds) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::string line;
        std::string row;  // row 1 after the line, trailing blanks cut
    };
    const Case cases[] = {
        {"plain", keys_of("bob\r"), "bob", "bob"},
        {"backspace", keys_of("boa\bb\r"), "bob", "bob"},
        {"backspace past the start does nothing", keys_of("\b\bab\b\b\bc\r"), "c", "c"},
        {"keys without a character and 0 are ignored",
         {'a', extended(72), 0, 'b', '\r'},
         "ab",
         "ab"},
        {"blanks and other bytes are taken", keys_of(" x y\t\r"), " x y\t", " x y\t"},
        {"line feed ends too", keys_of("ab\ncd\r"), "ab", "ab"},
        // Back across the row boundary and one more: the cursor stands where
        // the last character was taken away, and the next goes there.
        {"backspaces back across a row", keys_of(std::string(81, 'w') + "\b\b\bz\r"),
         std::string(78, 'w') + "z", std::string(78, 'w') + "z"},
    };
    for (const Case& c : cases) {
        start_test_console(c.keys);
        EXPECT_EQ(read_line(), c.line) << c.name;
        std::string row = screen_rows()[0];
        row.erase(row.find_last_not_of(' ') + 1);
        EXPECT_EQ(row, c.row) << c.name;
        EXPECT_EQ(cursor(), std::make_pair(1, 2)) << c.name;
    }
}

TEST(ReadLine, Takes254CharactersAtMost) {
    std::vector<int> keys = keys_of(std::string(300, 'k'));
    keys.push_back('\r');
    start_test_console(keys);
    goto_xy(16, 1);
    EXPECT_EQ(read_line(), std::string(254, 'k'));
    // 15 + 254 = 269 cells: rows 1 to 3 full from column 16, row 4 up to column 29.
    auto rows = screen_rows();
    EXPECT_EQ(rows[0], std::string(15, ' ') + std::string(65, 'k'));
    EXPECT_EQ(rows[3], std::string(29, 'k') + std::string(51, ' '));
    EXPECT_EQ(cursor(), std::make_pair(1, 5));
}

TEST(ReadLine, BackspaceGoesBackAcrossARow) {
    std::vector<int> keys = keys_of(std::string(81, 'w') + "\b\b\r");
    start_test_console(keys);
    EXPECT_EQ(read_line(), std::string(79, 'w'));
    EXPECT_EQ(screen_rows()[0], std::string(79, 'w') + " ");
    EXPECT_EQ(screen_rows()[1], std::string(80, ' '));
}

TEST(Console, PausesAreRecordedAndDrawsScripted) {
    start_test_console({}, scripted_draws({3, 0}));
    pause_ms(500);
    pause_ms(1000);
    EXPECT_EQ(recorded_pauses(), (std::vector<int>{500, 1000}));
    EXPECT_EQ(random_int(13), 3);
    EXPECT_EQ(random_int(1), 0);
    EXPECT_THROW(random_int(5), std::logic_error) << "running out of draws fails loudly";
}

// Draws below a bound are uniform: with 0x60000000, three eighths of the
// generator's range, a draw taken modulo the bound would land below
// 0x40000000 three times in four, not two in three.
TEST(Console, DrawsBelowALargeBoundAreUniform) {
    start_test_console({});
    seed_random(12345);
    constexpr int BOUND = 0x60000000;
    constexpr int DRAWS = 30000;
    int below = 0;
    for (int i = 0; i < DRAWS; ++i) {
        const int v = random_int(BOUND);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, BOUND);
        if (v < 0x40000000) ++below;
    }
    EXPECT_NEAR(static_cast<double>(below) / DRAWS, 2.0 / 3.0, 0.02);
}

// The cards' draws from a fixed seed, as a statistical test with bounds no
// sound generator misses: each of 13 values comes within six standard
// deviations of its 1000 in 13,000 draws (about 30 each), and no shift of up
// to 4096 draws matches the sequence with itself much more often than one
// time in 13, as a short period would.
TEST(Console, CardDrawsAreEvenAndDoNotRepeat) {
    start_test_console({});
    seed_random(20270105);
    constexpr int VALUES = 13, DRAWS = 13000, SPREAD = 6 * 30;
    std::vector<int> draws, counts(VALUES, 0);
    for (int i = 0; i < DRAWS; ++i) draws.push_back(random_int(VALUES));
    for (int v : draws) ++counts[v];
    for (int v = 0; v < VALUES; ++v) {
        EXPECT_NEAR(counts[v], DRAWS / VALUES, SPREAD) << "value " << v;
    }
    constexpr int WINDOW = DRAWS - 4096;
    for (int shift = 1; shift <= 4096; ++shift) {
        int same = 0;
        for (int i = 0; i < WINDOW; ++i) same += draws[i] == draws[i + shift] ? 1 : 0;
        // One in 13 of 8904 is 685, give or take 25.
        ASSERT_LT(same, WINDOW / 13 + 200) << "the draws repeat after " << shift;
    }
}

// A seed gives its sequence again; another seed another sequence.
TEST(Console, ASeedGivesItsDrawsAgain) {
    start_test_console({});
    auto sequence = [](uint32_t seed) {
        seed_random(seed);
        std::vector<int> values;
        for (int i = 0; i < 32; ++i) values.push_back(random_int(13));
        return values;
    };
    EXPECT_EQ(sequence(7), sequence(7));
    EXPECT_NE(sequence(7), sequence(8));
}

TEST(Console, SeededRandomStaysInRange) {
    start_test_console({});
    seed_random();
    std::vector<int> seen(5, 0);
    for (int i = 0; i < 1000; ++i) {
        int v = random_int(5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
        ++seen[v];
    }
    for (int count : seen) EXPECT_GT(count, 100);
    EXPECT_EQ(random_int(1), 0);

    // The seed comes from the time of day: two seedings apart in time start
    // two different sequences.
    auto sequence = [] {
        seed_random();
        std::vector<int> values;
        for (int i = 0; i < 32; ++i) values.push_back(random_int(1000));
        return values;
    };
    auto first = sequence();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_NE(sequence(), first);
}

}  // namespace
