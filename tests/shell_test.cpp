// The program's run through the test hook: the title screen, the main menu
// and the ways the program ends.
#include <gtest/gtest.h>

#include "game_test_support.h"
#include "screen/console.h"
#include "shell/menu.h"
#include "support/test_console.h"

namespace {

using game_test::screen_of;

struct Snapshot {
    std::vector<std::string> rows;
    int column;
    int row;
};

// Runs the whole program on scripted keys and draws, keeping the screen as
// it stood at every key read.
struct ProgramRun {
    int status;
    std::string output;
    std::vector<Snapshot> reads;
};

ProgramRun run(std::vector<int> keys, std::vector<int> draws = {}) {
    ProgramRun result;
    start_test_console(std::move(keys), scripted_draws(std::move(draws)), [&] {
        result.reads.push_back({screen_rows(), screen_model().column, screen_model().row});
    });
    testing::internal::CaptureStdout();
    result.status = RUN_PROGRAM();
    result.output = testing::internal::GetCapturedStdout();
    return result;
}

std::string padded(const std::string& s) {
    return s + std::string(80 - s.size(), ' ');
}

const std::vector<std::string> MENU =
    screen_of({{1, 1, "1: NEW GAME"}, {1, 2, "2: LOAD GAME"}, {1, 3, "x: EXIT"}});

TEST(TitleScreen, CellForCellThenTheMenu) {
    ProgramRun r = run(keys_of("xx"));
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.reads.size(), 2u);
    const auto title = screen_of({{35, 1, "TORVANE"},
                                  {35, 10, "BUILD BY"},
                                  {32, 12, "vedrin_3306_qx"},
                                  {25, 25, "Press any key to continue..."}});
    EXPECT_EQ(r.reads[0].rows, title);
    EXPECT_EQ(std::make_pair(r.reads[0].column, r.reads[0].row), std::make_pair(53, 25));
    // "x" on the title only leaves it; the menu's own "x" ends the program.
    EXPECT_EQ(r.reads[1].rows, MENU);
    EXPECT_EQ(std::make_pair(r.reads[1].column, r.reads[1].row), std::make_pair(1, 4));
    EXPECT_EQ(r.output, "");
}

TEST(TitleScreen, AnyKeyLeavesIt) {
    for (int key : {int('a'), int('x'), int('1'), int(' '), 13, 27, 0, 255}) {
        ProgramRun r = run({key, 'x'});
        EXPECT_EQ(r.status, 0) << key;
        EXPECT_EQ(r.reads.size(), 2u) << key;
        EXPECT_EQ(keys_left(), 0u) << key;
    }
}

TEST(MainMenu, UnlistedKeysChangeNothing) {
    ProgramRun r = run({'a', 'X', 'q', '3', '8', 0, 13, extended(72), 'x'});
    EXPECT_EQ(r.status, 0);
    // Nine keys, one of them two codes: ten reads.
    ASSERT_EQ(r.reads.size(), 10u);
    for (std::size_t i = 1; i < r.reads.size(); ++i) {
        EXPECT_EQ(r.reads[i].rows, MENU) << "read " << i;
        EXPECT_EQ(std::make_pair(r.reads[i].column, r.reads[i].row), std::make_pair(1, 4));
    }
}

TEST(MainMenu, TwoCodeKeysActOnTheirSecondCode) {
    // Alt+1 leaves the title with its first code; its second, "x", ends at the menu.
    ProgramRun alt1 = run({extended(120)});
    EXPECT_EQ(alt1.status, 0);
    EXPECT_EQ(alt1.reads.size(), 2u) << "the title reads the first code, the menu the second";
    EXPECT_EQ(keys_left(), 0u);

    // Alt+N at the menu acts as "1": the new account prompt comes.
    // The name "x" is refused and the prompt comes again; then the keys run out.
    ProgramRun altn = run({'a', extended(49), 'x', '\r'});
    EXPECT_EQ(altn.status, 217);
    ASSERT_EQ(altn.reads.size(), 6u);
    EXPECT_EQ(altn.reads[4].rows[0], padded("Input account: (length<=8)(account <> x)x"));
    EXPECT_EQ(altn.reads[5].rows[0], padded("Input account: (length<=8)(account <> x)"));
    // Alt+M at the menu acts as "2": the load prompt comes, and "x" there ends.
    ProgramRun altm = run({'a', extended(50), 'x', '\r'});
    EXPECT_EQ(altm.status, 0);
    ASSERT_EQ(altm.reads.size(), 5u);
    EXPECT_EQ(altm.reads[3].rows[0], padded("Input account: "));
    EXPECT_EQ(altm.reads[3].rows[1], padded("IF account=x then EXIT"));
}

TEST(ProgramEnd, EndOfInputIsTheRunTimeStop) {
    ProgramRun r = run(keys_of("a"));
    EXPECT_EQ(r.status, 217);
    EXPECT_EQ(r.output.rfind("An unhandled exception occurred at 0x", 0), 0u) << r.output;
    EXPECT_NE(r.output.find(" :\nRead past end of file\n"), std::string::npos) << r.output;
    // The menu stays on the screen.
    EXPECT_EQ(screen_rows(), MENU);
}

class ProgramEndInAFolder : public game_test::GameTest {};

TEST_F(ProgramEndInAFolder, TheProgramEndsAfterItsMatch) {
    // The player holds 10 against the computer's 1000, no stakes.
    game_test::write_file("acct.dat", {0x0a, 0x00, 0xe8, 0x03, 0x00, 0x00, 0x00, 0x00});
    // Computer stakes 10; the player stakes 10 and draws two aces: a bust.
    ProgramRun r = run(keys_of("a2acct\r84"
                               "4k"),
                       {0, 12, 0, 12});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(keys_left(), 0u) << "the menu does not come back after the match";
    EXPECT_EQ(screen_rows()[0], padded("I am sorry, I have won all of your money..."));
}

}  // namespace
