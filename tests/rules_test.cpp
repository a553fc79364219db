// Settling, playing and betting, in process: known cards and keys in; the
// hand rows, sums, money, pauses, betting screens and the account file out.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "game_test_support.h"
#include "rules/game.h"
#include "rules/judge.h"
#include "rules/play.h"
#include "screen/table.h"

namespace {

using namespace game_test;

// The money and stakes are globals of the game, so every test sets them with set_state and then
// hands the keys and draws to the console before it runs a routine.
class RulesTest : public GameTest {};

// --- Settling a hand ---------------------------------------------------------

struct JudgeCase {
    const char* label;
    // The sums and flags handed to JUDGE. A flag of 1 means that the side has stood.
    int16_t sum_player, sum_computer, quit_player, quit_computer;
    // Each card is written with a space before it. The end mark of a side that stood is part of
    // the string, after three spaces for the player and four for the computer.
    std::string cards_player, cards_computer;
    std::string row_player, row_computer;  // the hand rows afterwards
    // Read only by the test of settled hands; the undecided cases leave the rows empty and these
    // at 0.
    int16_t total_player, total_computer;  // the money afterwards
};

// The hand rows as PLAY leaves them before it settles: hand strings and sums.
void show_hands(const JudgeCase& c) {
    // The player's hand is on row 7 and the computer's on row 19, with the sums from column 79.
    // The expected rows hold the hand and its labels together, so the hand has to be on the screen
    // before JUDGE runs.
    goto_xy(1, 7);
    write_text(c.cards_player);
    goto_xy(79, 7);
    write_number(c.sum_player);
    goto_xy(1, 19);
    write_text(c.cards_computer);
    goto_xy(79, 19);
    write_number(c.sum_computer);
}

// A winner gets twice its own stake, since that stake had already left its money: the player goes
// from 950 to 1050, or the computer from 990 to 1010. The loser's money stays as it is. A draw
// gives both stakes back, for 1000 each.
TEST_F(RulesTest, EachSettlementShowsItsLabelsAndPaysOnce) {
    // The player stakes 50, the computer 10: who is paid shows in the money.
    // clang-format off
    const std::vector<JudgeCase> cases = {
        {"the player busts", 25, 10, 0, 0, " K Q 5", " K", " K Q 5   BUST   FAIL", " K   WIN",
         950, 1010},
        {"the player's bust is tested first", 22, 23, 0, 0, " A A", " K Q 3", " A A   BUST   FAIL",
         " K Q 3   WIN", 950, 1010},
        {"the computer busts after the player stood", 18, 24, 1, 0, " K 8   END", " 2 3 K 9",
         " K 8   END   WIN", " 2 3 K 9   BUST   FAIL", 1050, 990},
        {"both stood on 21", 21, 21, 1, 1, " K A   END", " A K    END", " K A   END   DEUCE",
         " A K    END   DEUCE", 1000, 1000},
        {"the player stood higher", 20, 17, 1, 1, " K Q   END", " A 6    END", " K Q   END   WIN",
         " A 6    END   FAIL", 1050, 990},
        {"the player stood lower", 12, 15, 1, 1, " 5 7   END", " 8 7    END", " 5 7   END   FAIL",
         " 8 7    END   WIN", 950, 1010},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        set_state("tester", 950, 990, 50, 10);
        start("");
        show_hands(c);
        // JUDGE changes the flags through references, so it gets copies and the table stays
        // constant.
        int16_t quit_player = c.quit_player;
        int16_t quit_computer = c.quit_computer;

        JUDGE(c.sum_player, c.sum_computer, quit_player, quit_computer, c.cards_player,
              c.cards_computer);

        expect_screen(screen_rows(), screen_of({{1, 7, c.row_player},
                                                {79, 7, std::to_string(c.sum_player)},
                                                {1, 19, c.row_computer},
                                                {79, 19, std::to_string(c.sum_computer)}}));
        EXPECT_EQ(TOTAL_PLAYER, c.total_player);
        EXPECT_EQ(TOTAL_COMPUTER, c.total_computer);
        // Settling leaves the stakes standing; it is the next betting round that sets them anew.
        EXPECT_EQ(BET_PLAYER, 50);
        EXPECT_EQ(BET_COMPUTER, 10);
        // Both flags are 1 after a settlement, also for a side that went bust or had not stood,
        // and that is how the hand is known to be over.
        EXPECT_EQ(quit_player, 1);
        EXPECT_EQ(quit_computer, 1);
    }
}

// A hand is open while neither sum is above 21 and at least one side has not stood. A sum of
// exactly 21 settles nothing by itself, and neither do equal sums.
TEST_F(RulesTest, AnUndecidedHandChangesNothing) {
    // clang-format off
    const std::vector<JudgeCase> cases = {
        {"both drawing, the player on 21", 21, 15, 0, 0, " K A", " 8 7", "", "", 0, 0},
        {"only the player stood", 20, 18, 1, 0, " K Q   END", " 9 9", "", "", 0, 0},
        {"only the computer stood", 15, 19, 0, 1, " 8 7", " K 9    END", "", "", 0, 0},
        {"only the computer stood, equal sums", 21, 21, 0, 1, " K A", " A K    END", "", "", 0, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        set_state("tester", 950, 990, 50, 10);
        start("");
        show_hands(c);
        // The cursor is parked away from both hands, so that a write of text that was already
        // there would still show by the moved cursor.
        goto_xy(3, 22);
        const Screen before = screen_rows();
        int16_t quit_player = c.quit_player;
        int16_t quit_computer = c.quit_computer;

        JUDGE(c.sum_player, c.sum_computer, quit_player, quit_computer, c.cards_player,
              c.cards_computer);

        expect_screen(screen_rows(), before);
        EXPECT_EQ(screen_model().column, 3);
        EXPECT_EQ(screen_model().row, 22);
        EXPECT_EQ(TOTAL_PLAYER, 950);
        EXPECT_EQ(TOTAL_COMPUTER, 990);
        // Compared with the case's own flags, not with a fixed value: one side may have stood
        // already and must stay so.
        EXPECT_EQ(quit_player, c.quit_player);
        EXPECT_EQ(quit_computer, c.quit_computer);
    }
}

TEST_F(RulesTest, APaymentPastTheRangeStopsBeforeTheHandEnds) {
    // The player's win would pay 2 x 50, and 32700 + 100 = 32800 is past 32767, the largest
    // int16_t.
    set_state("tester", 32700, 990, 50, 10);
    start("");
    int16_t quit_player = 0;
    int16_t quit_computer = 0;
    EXPECT_EQ(outcome_of([&] { JUDGE(18, 24, quit_player, quit_computer, " K 8", " 2 3 K 9"); }),
              "stopped: Range check error");
    // Neither the money nor the flags may have changed at the stop: a payment that failed must not
    // leave a hand marked as ended.
    EXPECT_EQ(TOTAL_PLAYER, 32700);
    EXPECT_EQ(TOTAL_COMPUTER, 990);
    EXPECT_EQ(quit_player, 0);
    EXPECT_EQ(quit_computer, 0);
}

// --- Playing a hand ----------------------------------------------------------

struct HandCase {
    const char* label;
    std::string draws;  // cards in the order dealt; "#n" for the computer's coin at 17 or more
    std::string keys;   // the player's keys, then the key after "Press any key to continue..."
    std::string row_player;
    int16_t sum_player;
    std::string row_computer;
    int16_t sum_computer;
    // Lengths in milliseconds, in order, for the computer's play after the player stood: 500
    // before each card it takes and 1000 when it stands. The list is empty when the player busts,
    // or when the computer stood or went bust before that.
    std::vector<int> pauses;
    int16_t total_player, total_computer;
};

// The bounds a script of hand draws asks for: 13 for a card, 2 for the
// computer's coin at 17 or more.
std::vector<int> hand_bounds(const std::string& draws) {
    // One bound per draw, in the same order: "K 7 7 K #0" gives 13, 13, 13, 13, 2. A "#" is taken
    // for the coin here, so this does not suit a script that names a card by its raw draw.
    std::vector<int> bounds;
    std::istringstream in(draws);
    std::string token;
    while (in >> token) bounds.push_back(token[0] == '#' ? 2 : 13);
    return bounds;
}

// The first two draws are one card for each side. After that a 4 deals to the player, and the
// computer has its turn before the next key is read. In "K 9 6 7 2" the player gets K and 6, the
// computer 9 and 7; after the stand at 16 against 16 the computer takes the 2 and wins with 18.
TEST_F(RulesTest, HandsOfKnownCards) {
    // clang-format off
    const std::vector<HandCase> cases = {
        {"the player draws at 21 and busts; the computer takes no more cards", "A 5 K 9 1", "44 ",
         " A K 1   BUST   FAIL", 22, " 5 9   WIN", 14, {}, 990, 1030},
        {"another key (X) gives the computer another turn; at 17 a coin of 1 takes a card",
         "9 K 2 Q #1 5", "4X ", " 9 2   WIN", 11, " K Q 5   BUST   FAIL", 25, {}, 1010, 970},
        {"both stand on 17: a draw", "K 7 7 K #0", "42 ", " K 7   END   DEUCE", 17,
         " 7 K    END   DEUCE", 17, {1000}, 1000, 1000},
        {"the player stands at 12 against 15: the computer stands at once", "5 8 7 7", "42 ",
         " 5 7   END   FAIL", 12, " 8 7    END   WIN", 15, {1000}, 990, 1030},
        {"the player stands at 16 against 16: the computer takes a card", "K 9 6 7 2", "42 ",
         " K 6   END   FAIL", 16, " 9 7 2    END   WIN", 18, {500, 1000}, 990, 1030},
        {"a stood winner shows its end mark before the label", "K A Q 6 #0", "42 ",
         " K Q   END   WIN", 20, " A 6    END   FAIL", 17, {1000}, 1010, 970},
        {"the computer plays out alone and busts: no end mark, no stand pause", "K 2 8 3 K 9",
         "42 ", " K 8   END   WIN", 18, " 2 3 K 9   BUST   FAIL", 24, {500, 500}, 1010, 970},
        {"the computer stands first; the player draws on and the stand settles", "K K 2 8 5 #0 3",
         "4442 ", " K 2 5 3   END   WIN", 20, " K 8    END   FAIL", 18, {}, 1010, 970},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The stakes of 10 and 30 are already out of the money. A win thus gives the player 990 +
        // 20 = 1010 or the computer 970 + 60 = 1030, and a draw gives 1000 to both.
        set_state("tester", 990, 970, 10, 30);
        start(c.keys, c.draws);

        // PLAY returns only after the key that answers the prompt, which is the space at the end
        // of each case's keys.
        EXPECT_EQ(outcome_of(PLAY), "returned");

        expect_screen(screen_rows(), screen_of({{1, 1, "tester: 990 BET: 10"},
                                                {1, 13, "computer: 970 BET: 30"},
                                                {50, 1, "x: EXIT TO SYSTEM"},
                                                {50, 2, "4: CALL CARD"},
                                                {50, 3, "2: STOP CALL CARDS"},
                                                {1, 7, c.row_player},
                                                {79, 7, std::to_string(c.sum_player)},
                                                {1, 19, c.row_computer},
                                                {79, 19, std::to_string(c.sum_computer)},
                                                {1, 25, "Press any key to continue..."}}));
        // The prompt has 28 characters from column 1, so the cursor waits in column 29.
        EXPECT_EQ(screen_model().column, 29);
        EXPECT_EQ(screen_model().row, 25);
        EXPECT_EQ(recorded_pauses(), c.pauses);
        // Checks that the game asked for its random numbers in the expected order and kinds, so a
        // coin tossed too early or a card too many fails even if the hands look right.
        EXPECT_EQ(bounds(), hand_bounds(c.draws));
        // With no key left over, the hand ended at the key the case meant and not one before it.
        EXPECT_EQ(keys_left(), 0u);
        EXPECT_EQ(TOTAL_PLAYER, c.total_player);
        EXPECT_EQ(TOTAL_COMPUTER, c.total_computer);
        EXPECT_EQ(BET_PLAYER, 10);
        EXPECT_EQ(BET_COMPUTER, 30);
        // Saved as the hand began; the settlement is not saved.
        EXPECT_EQ(file_bytes("tester.dat"), STAKED_10_30);
    }
}

TEST_F(RulesTest, TheComputerTakesItsTurnBeforeEveryKey) {
    set_state("tester", 990, 970, 10, 30);
    std::vector<std::string> hands;
    std::vector<std::string> sums;
    Screen first;
    // Neither z nor X is a command, so the player's hand stays at one card. Of the four draws the
    // first is the player's and the other three are the computer's: one at the deal and one before
    // each of the second and third keys.
    start("zXx", "2 2 2 2", [&] {
        // The hook runs before every key, and only the first screen is kept whole.
        if (first.empty()) first = screen_rows();
        // Columns 1 to 78 hold the hand and the sum starts at 79, which is index 78 of the string.
        // Trimming leaves the space before the first card, as the expected " 2" shows.
        hands.push_back(trimmed(row(19).substr(0, 78)));
        sums.push_back(trimmed(row(19).substr(78)));
    });

    // "x" in the middle of a hand ends the program: no settlement, no new save.
    EXPECT_EQ(outcome_of(PLAY), "ended 0");

    expect_screen(first, screen_of({{1, 1, "tester: 990 BET: 10"},
                                    {1, 13, "computer: 970 BET: 30"},
                                    {50, 1, "x: EXIT TO SYSTEM"},
                                    {50, 2, "4: CALL CARD"},
                                    {50, 3, "2: STOP CALL CARDS"},
                                    {1, 7, " 2"},
                                    {79, 7, "2"},
                                    {1, 19, " 2"},
                                    {79, 19, "2"}}));
    EXPECT_EQ(hands, (std::vector<std::string>{" 2", " 2 2", " 2 2 2"}));
    EXPECT_EQ(sums, (std::vector<std::string>{"2", "4", "6"}));
    // The prompt of a finished hand is missing, as the program ended inside the hand.
    EXPECT_EQ(trimmed(row(25)), "");
    EXPECT_TRUE(recorded_pauses().empty());
    EXPECT_EQ(TOTAL_PLAYER, 990);
    EXPECT_EQ(TOTAL_COMPUTER, 970);
    // These bytes come from the save at the start of the hand, which leaving does not undo.
    EXPECT_EQ(file_bytes("tester.dat"), STAKED_10_30);
}

TEST_F(RulesTest, EveryCardShowsItsNameAndCountsItsValue) {
    // Each of the 13 rows by its raw draw, dealt to both sides: the name and
    // the sum each side shows when the first key is read.
    const std::pair<const char*, int> cards[] = {
        {"1", 1}, {"2", 2}, {"3", 3},  {"4", 4},  {"5", 5},  {"6", 6},  {"7", 7},
        {"8", 8}, {"9", 9}, {"J", 10}, {"Q", 10}, {"K", 10}, {"A", 11},
    };
    // The draw is the row's index in the table, counted from 0. There is no card named 10: draw 8
    // is the 9, draw 9 is the J, and J, Q and K count 10 each.
    for (int draw = 0; draw < 13; ++draw) {
        auto [name, value] = cards[draw];
        SCOPED_TRACE(std::string("card ") + name);
        set_state("tester", 990, 970, 10, 30);
        Screen first;
        const std::string raw = "#" + std::to_string(draw);
        // The same draw is given twice, once for each side's first card. The x is read before a
        // third card would be needed.
        start("x", raw + " " + raw, [&] { first = screen_rows(); });

        EXPECT_EQ(outcome_of(PLAY), "ended 0");

        const std::string shown = std::string(" ") + name;
        // The screen's rows are counted from 0 here, so index 6 is row 7, the player's, and index
        // 18 is row 19, the computer's.
        EXPECT_EQ(trimmed(first[6].substr(0, 78)), shown);
        EXPECT_EQ(trimmed(first[6].substr(78)), std::to_string(value));
        EXPECT_EQ(trimmed(first[18].substr(0, 78)), shown);
        EXPECT_EQ(trimmed(first[18].substr(78)), std::to_string(value));
    }
}

TEST_F(RulesTest, AKeyWithoutACharacterGivesTheComputerATurnForEachOfItsReads) {
    // NUL, as the PC's Ctrl-2, reads as 0 and then 3: two reads, two turns.
    set_state("tester", 990, 970, 10, 30);
    std::vector<std::string> hands;
    // The console is started directly because the key is an extended code, which a string of
    // characters cannot hold. The hook runs for the 0, for the 3 and for the x, so the computer's
    // hand is seen three times, one card longer each time.
    start_test_console({extended(3), 'x'}, scripted_draws(draws_of("2 2 2 2")),
                       [&] { hands.push_back(trimmed(row(19).substr(0, 78))); });

    EXPECT_EQ(outcome_of(PLAY), "ended 0");

    EXPECT_EQ(hands, (std::vector<std::string>{" 2", " 2 2", " 2 2 2"}));
}

struct PauseCase {
    const char* label;
    // The same scripts as in the table of known hands, where the lengths of these pauses are
    // checked.
    std::string draws, keys;
    // The hand rows on the screen at each pause: the player's, its sum, the
    // computer's, its sum.
    std::vector<std::vector<std::string>> at_pauses;
};

TEST_F(RulesTest, TheScreenAtEachPauseShowsTheHandsSoFar) {
    // clang-format off
    const std::vector<PauseCase> cases = {
        {"the computer stands after the player: its end mark shows during the 1000 ms",
         "K 7 7 K #0", "42 ", {{" K 7   END", "17", " 7 K    END", "17"}}},
        {"the computer draws after the player stood, then stands", "K 9 6 7 2", "42 ",
         {{" K 6   END", "16", " 9 7", "16"}, {" K 6   END", "16", " 9 7 2    END", "18"}}},
        {"the computer plays out alone and busts", "K 2 8 3 K 9", "42 ",
         {{" K 8   END", "18", " 2 3", "5"}, {" K 8   END", "18", " 2 3 K", "15"}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        set_state("tester", 990, 970, 10, 30);
        start(c.keys, c.draws);
        std::vector<Screen> seen;
        // The length is ignored and the screen copied at once, because the hand goes on changing
        // after the pause.
        on_test_pause([&](int) { seen.push_back(screen_rows()); });

        EXPECT_EQ(outcome_of(PLAY), "returned");

        // The counts must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(seen.size(), c.at_pauses.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE("pause " + std::to_string(i + 1));
            const auto& hands = c.at_pauses[i];
            expect_screen(seen[i], screen_of({{1, 1, "tester: 990 BET: 10"},
                                              {1, 13, "computer: 970 BET: 30"},
                                              {50, 1, "x: EXIT TO SYSTEM"},
                                              {50, 2, "4: CALL CARD"},
                                              {50, 3, "2: STOP CALL CARDS"},
                                              {1, 7, hands[0]},
                                              {79, 7, hands[1]},
                                              {1, 19, hands[2]},
                                              {79, 19, hands[3]}}));
        }
    }
}

// --- Betting and the match loop ----------------------------------------------

struct BettingCase {
    const char* label;
    int16_t money;
    // There is one expected line for each key, the final x included, because the screen is taken
    // before a key is read.
    std::string keys;                       // ends with "x"
    std::vector<std::string> player_lines;  // the player's line before each key
};

TEST_F(RulesTest, BettingKeysAndLimits) {
    // clang-format off
    const std::vector<BettingCase> cases = {
        {"six raises stop at 50", 1000, "888888x",
         {"1000 BET: 0", "990 BET: 10", "980 BET: 20", "970 BET: 30", "960 BET: 40", "950 BET: 50",
          "950 BET: 50"}},
        {"30 in money allows three raises", 30, "8888x",
         {"30 BET: 0", "20 BET: 10", "10 BET: 20", "0 BET: 30", "0 BET: 30"}},
        {"4 at a stake of 0 goes on betting", 1000, "4x", {"1000 BET: 0", "1000 BET: 0"}},
        {"2 at a stake of 0 does nothing; 2 gives a raise back", 1000, "282x",
         {"1000 BET: 0", "1000 BET: 0", "990 BET: 10", "1000 BET: 0"}},
        {"X and other keys do nothing", 1000, "X9 x",
         {"1000 BET: 0", "1000 BET: 0", "1000 BET: 0", "1000 BET: 0"}},
        {"no money: no stake, and 4 starts nothing", 0, "84x", {"0 BET: 0", "0 BET: 0", "0 BET: 0"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Stakes of 40 are left standing as if from an earlier hand. GAME has to start the player
        // at 0 and draw a new stake for the computer, without giving either 40 back.
        set_state("tester", c.money, 1000, 40, 40);
        std::vector<Screen> seen;
        // One draw serves the whole case: #2 stakes 30 for the computer and leaves it 970. Keys
        // pressed while betting, even a 4 at a stake of 0, must not make it stake again.
        start(c.keys, "#2", [&] {
            // The copy is taken before the scribble below, so a scribble found in it was left over
            // from the key before.
            seen.push_back(screen_rows());
            // Scribbled over after every key: the next screen must be drawn afresh.
            goto_xy(1, 10);
            write_text("scribble");
        });

        EXPECT_EQ(outcome_of(GAME), "ended 0");

        ASSERT_EQ(seen.size(), c.player_lines.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE("before key " + std::to_string(i + 1));
            // The computer's line is the same before every key, since the player's raises and
            // returns touch the player's money only.
            expect_screen(seen[i],
                          bet_screen("tester: " + c.player_lines[i], "computer: 970 BET: 30"));
        }
        EXPECT_EQ(keys_left(), 0u);
        // "x" while betting saves nothing.
        EXPECT_TRUE(folder_names().empty());
    }
}

TEST_F(RulesTest, LeavingWhileBettingLeavesTheFileAsItWas) {
    // Nine bytes, one more than a save writes, so a file rewritten by the game could not pass for
    // this one.
    const Bytes old = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    write_file("tester.dat", old);
    set_state("tester", 1000, 1000, 0, 0);
    start("888x", "#4");
    EXPECT_EQ(outcome_of(GAME), "ended 0");
    EXPECT_EQ(file_bytes("tester.dat"), old);
    // The listing also shows that no second file was left beside the account file.
    EXPECT_EQ(folder_names(), std::vector<std::string>{"tester.dat"});
}

struct StakeCase {
    int16_t money;
    std::string draws;
    // The number of choices the computer draws from: one for each full 10 it holds, but at most 5.
    // It is empty when no draw is made.
    std::vector<int> bounds;
    int16_t stake, money_left;
};

// Draw n stakes (n + 1) x 10. With 49 there are 4 choices, so #3 stakes 40 and leaves 9. Below 10
// the computer stakes all it has without a draw, and at 0 or less it stakes nothing, so -20 stays
// -20.
TEST_F(RulesTest, TheComputerNeverStakesMoreThanItHolds) {
    // clang-format off
    const std::vector<StakeCase> cases = {
        {1000, "#0", {5}, 10, 990}, {1000, "#4", {5}, 50, 950}, {50, "#4", {5}, 50, 0},
        {49, "#3", {4}, 40, 9},     {35, "#2", {3}, 30, 5},     {10, "#0", {1}, 10, 0},
        {9, "", {}, 9, 0},          {1, "", {}, 1, 0},          {0, "", {}, 0, 0},
        {-20, "", {}, 0, -20},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE("computer's money " + std::to_string(c.money));
        // Both stakes start at values that no case expects, so a stake that was not set afresh
        // shows in the checks below.
        set_state("tester", 1000, c.money, 30, 77);
        Screen shown;
        start("x", c.draws, [&] { shown = screen_rows(); });

        EXPECT_EQ(outcome_of(GAME), "ended 0");

        // The bound itself is checked, because a draw that could have gone too high may still give
        // a stake within the money.
        EXPECT_EQ(bounds(), c.bounds);
        EXPECT_EQ(BET_COMPUTER, c.stake);
        EXPECT_EQ(TOTAL_COMPUTER, c.money_left);
        EXPECT_EQ(BET_PLAYER, 0);
        EXPECT_EQ(TOTAL_PLAYER, 1000);
        expect_screen(
            shown, bet_screen("tester: 1000 BET: 0", "computer: " + std::to_string(c.money_left) +
                                                         " BET: " + std::to_string(c.stake)));
    }
}

struct MatchCase {
    const char* label;
    int16_t player, computer;
    std::string draws, keys;
    std::string outcome;
    std::string last_screen;  // empty: a betting screen is the last one, checked below
    // The money after the last pass. In the third case the computer's next stake has already been
    // taken from it.
    int16_t player_after, computer_after;
    // The file as the hand began, low byte first: 0xDE 0x03 is 990. The player's money comes
    // first, then the computer's, then the two stakes.
    Bytes saved;
};

// In the first case the computer stakes its last 10 and the player 10 of 1000. The player stands
// on K and Q, the computer has 9 and 8, its coin of 1 takes the 5, and 22 is a bust. The player
// gets 990 + 20 = 1010, and the computer's 0 ends the match.
TEST_F(RulesTest, TheVerdictEndsTheMatch) {
    // clang-format off
    const std::vector<MatchCase> cases = {
        {"the computer is ruined", 1000, 10, "#0 K 9 Q 8 #1 5", "8442 ", "returned",
         "Perfact, I have no word to say!!!", 1010, 0,
         {0xDE, 0x03, 0x00, 0x00, 0x0A, 0x00, 0x0A, 0x00}},
        {"the player is ruined", 10, 1000, "#0 K 5 Q 7 5", "8444 ", "returned",
         "I am sorry, I have won all of your money...", 0, 1010,
         {0x00, 0x00, 0xDE, 0x03, 0x0A, 0x00, 0x0A, 0x00}},
        {"neither is ruined: the next pass bets afresh", 1000, 1000, "#2 K 5 Q 7 5 #0", "8444 x",
         "ended 0", "", 990, 1020, STAKED_10_30},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        set_state("tester", c.player, c.computer, 0, 0);
        Screen last_read;
        // Each read overwrites the last, so what remains is the screen before the final key. It is
        // needed where the match goes on, since that case ends at a betting screen.
        start(c.keys, c.draws, [&] { last_read = screen_rows(); });

        EXPECT_EQ(outcome_of(GAME), c.outcome);

        if (c.last_screen.empty()) {
            // The computer won 970 + 60 = 1030 and then staked 10 for the new round, while the
            // player's stake is back at 0.
            expect_screen(last_read, bet_screen("tester: 990 BET: 0", "computer: 1020 BET: 10"));
        } else {
            // The verdict stands alone on the screen: the hands, the help lines and the prompt
            // have been cleared.
            expect_screen(screen_rows(), screen_of({{1, 1, c.last_screen}}));
        }
        EXPECT_EQ(keys_left(), 0u);
        EXPECT_EQ(TOTAL_PLAYER, c.player_after);
        EXPECT_EQ(TOTAL_COMPUTER, c.computer_after);
        // The file still holds the money and stakes from the start of the hand, also after a
        // verdict or a new betting round.
        EXPECT_EQ(file_bytes("tester.dat"), c.saved);
    }
}

}  // namespace
