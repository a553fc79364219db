// The table screen and the match verdict, cell for cell: both scenes, the
// legend over a long name, numbers of any width, the hand rows, the end screens.
#include "screen/table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game_test_support.h"
#include "screen/verdict.h"

namespace {

using namespace game_test;

// Draws the table, the hands and the verdict through the game's own calls, then compares the whole
// screen model and the cursor with what is expected. Each case calls start first, and most put
// marks or older text on the screen, so that both a missing clear and an unwanted one show up.
// Expected screens are built by screen_of from pieces of column, row and text, counted from 1,
// while unchanged screens are compared with a copy taken just before the call.
class TableTest : public GameTest {};

struct SceneCase {
    const char* label;
    std::string scene;
    std::string account;
    // The 16-bit range makes -32768 the lowest amount a case can hold, and its longest in print:
    // six characters with the sign.
    int16_t total_player, total_computer, bet_player, bet_computer;
    std::vector<Piece> expected;
    // The column just after the last legend line, which starts at 50: its 19 characters leave the
    // cursor at 69 for a bet, its 18 at 68 for playing.
    int cursor_column;
};

const std::vector<Piece> BET_LEGEND = {
    {50, 1, "x: EXIT TO SYSTEM"}, {50, 2, "8: ADD THE BET"}, {50, 3, "2: CUT DOWN THE BET"}};
const std::vector<Piece> PLAYING_LEGEND = {
    {50, 1, "x: EXIT TO SYSTEM"}, {50, 2, "4: CALL CARD"}, {50, 3, "2: STOP CALL CARDS"}};

// The legend goes after the lines because the two can claim the same cells: a long name fills rows
// 1 to 3, and the legend must win from column 50 on.
std::vector<Piece> with(std::vector<Piece> lines, const std::vector<Piece>& legend) {
    lines.insert(lines.end(), legend.begin(), legend.end());
    return lines;
}

// 255 characters that show where each one lands: the alphabet over and over.
std::string long_name() {
    std::string name;
    // 80 is no multiple of 26, so the wrapped rows begin with different letters (a, c, e, g) and a
    // row shifted or repeated is noticed. The fourth holds the last 15 characters.
    for (int i = 0; i < 255; ++i) name.push_back(static_cast<char>('a' + i % 26));
    return name;
}

TEST_F(TableTest, ScenesAreDrawnCellForCell) {
    const std::string name = long_name();
    const std::vector<SceneCase> cases = {
        {"bet", "bet", "alice", 990, 970, 10, 30,
         with({{1, 1, "alice: 990 BET: 10"}, {1, 13, "computer: 970 BET: 30"}}, BET_LEGEND), 69},
        {"playing", "playing", "alice", 990, 970, 10, 30,
         with({{1, 1, "alice: 990 BET: 10"}, {1, 13, "computer: 970 BET: 30"}}, PLAYING_LEGEND),
         68},
        {"negative and wide numbers push the text after them", "bet", "bob", -32768, -5, -10, 0,
         with({{1, 1, "bob: -32768 BET: -10"}, {1, 13, "computer: -5 BET: 0"}}, BET_LEGEND), 69},
        {"a long name wraps and the legend covers it", "playing", name, 990, 970, 10, 30,
         with({{1, 1, name.substr(0, 80)},
               {1, 2, name.substr(80, 80)},
               {1, 3, name.substr(160, 80)},
               {1, 4, name.substr(240) + ": 990 BET: 10"},
               {1, 13, "computer: 970 BET: 30"}},
              PLAYING_LEGEND),
         68},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        start("");
        // Something left from before: the scene clears it.
        goto_xy(1, 20);
        write_text("left over");
        PRINT_CRT(c.scene, c.account, c.total_player, c.total_computer, c.bet_player,
                  c.bet_computer);
        expect_screen(screen_rows(), screen_of(c.expected));
        EXPECT_EQ(screen_model().column, c.cursor_column);
        EXPECT_EQ(screen_model().row, 3);
    }
}

TEST_F(TableTest, OtherScenesDrawNothing) {
    // Near misses in case, spaces and length, and the empty string: the scene name has to match
    // exactly.
    for (const std::string scene :
         {"Bet", "BET", "bet ", " bet", "Playing", "playing ", "play", "", "normal"}) {
        SCOPED_TRACE("scene \"" + scene + "\"");
        start("");
        PRINT_CRT("bet", "alice", 990, 970, 10, 30);
        goto_xy(7, 21);
        write_text("mark");
        const Screen before = screen_rows();
        // Name and numbers differ from those on the screen, so even a redraw of the same layout
        // would be caught.
        PRINT_CRT(scene, "someone", 1, 2, 3, 4);
        expect_screen(screen_rows(), before);
        // Still just after "mark": four characters from column 7.
        EXPECT_EQ(screen_model().column, 11);
        EXPECT_EQ(screen_model().row, 21);
    }
}

TEST_F(TableTest, HandRowsAreWrittenOverWhatTheyHeld) {
    start("");
    PRINT_CRT("playing", "alice", 990, 970, 10, 30);
    goto_xy(1, 7);
    write_text(" 7 K A 2 3");
    goto_xy(79, 7);
    write_number(23);
    goto_xy(1, 19);
    write_text(" 9 9");
    goto_xy(79, 19);
    write_number(18);
    // Ten characters more than a row holds, so the text must wrap, crossing the sum at columns 79
    // and 80 on its way.
    const std::string wide(90, '5');

    // The first text goes to row 7 and the second to row 19, both from column 1.
    PRINT_CARDS(" Q", wide);

    Screen expected =
        screen_of(with({{1, 1, "alice: 990 BET: 10"},
                        {1, 13, "computer: 970 BET: 30"},
                        // A shorter text leaves the end of the older one; the sums stay.
                        {1, 7, " Q K A 2 3"},
                        {79, 7, "23"},
                        // A longer one goes on at column 1 of the next row, over the sum.
                        {1, 19, wide.substr(0, 80)},
                        {1, 20, wide.substr(80)}},
                       PLAYING_LEGEND));
    expect_screen(screen_rows(), expected);
    // The ten wrapped characters end at column 10 of row 20. This also shows that the second hand
    // is written last.
    EXPECT_EQ(screen_model().column, 11);
    EXPECT_EQ(screen_model().row, 20);
}

struct VerdictCase {
    int16_t player, computer;
    std::string result;
    std::string sentence;  // empty: nothing drawn
};

// A negative total gives no verdict, so a test for "zero or less" in the game would fail on the
// -20 cases.
TEST_F(TableTest, VerdictDecidesOnExactlyZero) {
    const std::string fail = "I am sorry, I have won all of your money...";
    const std::string win = "Perfact, I have no word to say!!!";
    const std::vector<VerdictCase> cases = {
        {0, 1350, "fail", fail},
        {1350, 0, "win", win},
        // Both screens are drawn, the computer's ruin last.
        {0, 0, "win", win},
        {500, -20, "", ""},
        {-20, 500, "", ""},
        {1350, 650, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.player) + " / " + std::to_string(c.computer));
        start("");
        PRINT_CRT("playing", "alice", 990, 970, 10, 30);
        goto_xy(1, 25);
        write_text("Press any key to continue...");
        const Screen before = screen_rows();

        const Text result = WIN_FAIL_U(c.player, c.computer);

        if (c.sentence.empty()) {
            // Without a verdict, the returned text is only required to be neither of the two
            // words; the case's empty result is not compared.
            EXPECT_NE(result, "win");
            EXPECT_NE(result, "fail");
            expect_screen(screen_rows(), before);
            // The 28 characters of the prompt began at column 1, so the cursor has not moved.
            EXPECT_EQ(screen_model().column, 29);
            EXPECT_EQ(screen_model().row, 25);
        } else {
            EXPECT_EQ(result, c.result);
            // Nothing but the sentence may remain. For 0 / 0 this proves a clear between the two
            // screens: the first sentence has 43 characters and the second 33, so a tail of ten
            // would stay.
            expect_screen(screen_rows(), screen_of({{1, 1, c.sentence}}));
            EXPECT_EQ(screen_model().column, static_cast<int>(c.sentence.size()) + 1);
            EXPECT_EQ(screen_model().row, 1);
        }
    }
}

}  // namespace
