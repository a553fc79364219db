// The match loop: the computer stakes, the player bets by keys, a hand is
// played, and the verdict decides whether the match goes on.
#include "rules/game.h"

#include <cstdint>

#include "rules/play.h"
#include "screen/console.h"
#include "screen/table.h"
#include "screen/verdict.h"
#include "shell/state.h"

void PRINT(Text SCENE) {
    PRINT_CRT(SCENE, ACCOUNT, TOTAL_PLAYER, TOTAL_COMPUTER, BET_PLAYER, BET_COMPUTER);
}

Text WIN_FAIL() {
    return WIN_FAIL_U(TOTAL_PLAYER, TOTAL_COMPUTER);
}

void GAME() {
    Text QUIT;

    // The computer's stake, never more than it holds: 10 to 50 in steps of 10
    // with 50 or more; below that at most its money in tens; with 1 to 9 all
    // of it; with nothing, nothing.
    auto CHIP_IN_COMPUTER = [&] {
        int16_t CHIP_IN = 0;
        int16_t LEAST = 0;
        store(BET_COMPUTER, 0);
        store(LEAST, TOTAL_COMPUTER < 50 ? TOTAL_COMPUTER : 50);
        if (LEAST >= 10) {
            store(CHIP_IN, 10 * (1 + random_int(LEAST / 10)));
        } else if (LEAST > 0) {
            store(CHIP_IN, LEAST);
        }
        store(BET_COMPUTER, CHIP_IN);
        store(TOTAL_COMPUTER, TOTAL_COMPUTER - CHIP_IN);
    };

    // The player's betting: the screen is drawn before every key; "8" raises,
    // "2" lowers, "4" starts the hand once something is staked, "x" leaves.
    auto CHIP_IN_PLAYER = [&] {
        char INPUT = '\0';
        store(BET_PLAYER, 0);
        for (;;) {
            PRINT("bet");
            INPUT = read_key();
            if (INPUT == '8') {
                if (BET_PLAYER < 50 && TOTAL_PLAYER > 0) {
                    store(BET_PLAYER, BET_PLAYER + 10);
                    store(TOTAL_PLAYER, TOTAL_PLAYER - 10);
                }
            } else if (INPUT == '2') {
                if (BET_PLAYER > 0) {
                    store(BET_PLAYER, BET_PLAYER - 10);
                    store(TOTAL_PLAYER, TOTAL_PLAYER + 10);
                }
            } else if (INPUT == '4') {
                QUIT = "begin";
            } else if (INPUT == 'x') {
                QUIT = "exit";
            }
            if (INPUT == 'x' || (INPUT == '4' && BET_PLAYER > 0)) return;
        }
    };

    for (;;) {
        QUIT = "normal";
        CHIP_IN_COMPUTER();
        CHIP_IN_PLAYER();
        if (QUIT == "begin") {
            PLAY();
        } else {
            end_program();
        }
        Text verdict = WIN_FAIL();
        if (verdict == "win" || verdict == "fail") return;
    }
}
