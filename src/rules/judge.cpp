// Settling a hand: a bust loses at once; when both have stood, the higher
// sum wins and equal sums are a draw.
#include "rules/judge.h"

#include "screen/table.h"
#include "shell/state.h"

void JUDGE(int16_t SUM_PLAYER, int16_t SUM_COMPUTER, int16_t& QUIT_PLAYER, int16_t& QUIT_COMPUTER,
           Text CARDS_PLAYER, Text CARDS_COMPUTER) {
    // Labels go on JUDGE's own copies of the hand strings, never on PLAY's.
    auto show = [&](const char* player_label, const char* computer_label) {
        CARDS_PLAYER = join(CARDS_PLAYER, player_label);
        CARDS_COMPUTER = join(CARDS_COMPUTER, computer_label);
        PRINT_CARDS(CARDS_PLAYER, CARDS_COMPUTER);
    };
    auto end_hand = [&] {
        QUIT_COMPUTER = 1;
        QUIT_PLAYER = 1;
    };
    auto EQUAL = [&] {
        show("   DEUCE", "   DEUCE");
        store(TOTAL_PLAYER, TOTAL_PLAYER + BET_PLAYER);
        store(TOTAL_COMPUTER, TOTAL_COMPUTER + BET_COMPUTER);
        end_hand();
    };
    auto WIN_PLAYER = [&] {
        show("   WIN", "   FAIL");
        store(TOTAL_PLAYER, TOTAL_PLAYER + 2 * BET_PLAYER);
        end_hand();
    };
    auto FAIL_PLAYER = [&] {
        show("   FAIL", "   WIN");
        store(TOTAL_COMPUTER, TOTAL_COMPUTER + 2 * BET_COMPUTER);
        end_hand();
    };

    if (SUM_PLAYER > 21) {
        CARDS_PLAYER = join(CARDS_PLAYER, "   BUST");
        FAIL_PLAYER();
    } else if (SUM_COMPUTER > 21) {
        CARDS_COMPUTER = join(CARDS_COMPUTER, "   BUST");
        WIN_PLAYER();
    } else if (QUIT_PLAYER == 1 && QUIT_COMPUTER == 1) {
        if (SUM_PLAYER == SUM_COMPUTER) {
            EQUAL();
        } else if (SUM_PLAYER > SUM_COMPUTER) {
            WIN_PLAYER();
        } else {
            FAIL_PLAYER();
        }
    }
}
