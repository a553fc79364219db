// One hand: the save, the table, the player's keys against the computer's
// drawing rule, a settlement after every card and every stand.
#include "rules/play.h"

#include <cstdint>

#include "accounts/account.h"
#include "rules/game.h"
#include "rules/judge.h"
#include "screen/console.h"
#include "screen/runtime.h"
#include "shell/state.h"

void PLAY() {
    int16_t SUM_PLAYER = 0;
    int16_t SUM_COMPUTER = 0;
    int16_t QUIT_PLAYER = 0;
    int16_t QUIT_COMPUTER = 0;
    Text CARDS_PLAYER;
    Text CARDS_COMPUTER;
    char INPUT = '\0';

    auto judge = [&] {
        JUDGE(SUM_PLAYER, SUM_COMPUTER, QUIT_PLAYER, QUIT_COMPUTER, CARDS_PLAYER, CARDS_COMPUTER);
    };

    // Deals one card to the side WHO names, shows its hand and sum, then settles if decided.
    auto CALL_CARDS = [&](const Text& WHO) {
        int16_t RANDOM_NUMBER = 0;
        auto deal = [&](Text& cards, int16_t& sum, int row) {
            store(RANDOM_NUMBER, random_int(13) + 1);
            cards = join(join(cards, " "), POINT[RANDOM_NUMBER]);
            store(sum, sum + POINT_VALUE[RANDOM_NUMBER]);
            goto_xy(1, row);
            write_text(cards);
            goto_xy(79, row);
            write_number(sum);
        };
        if (WHO == "player") deal(CARDS_PLAYER, SUM_PLAYER, 7);
        if (WHO == "computer") {
            if (QUIT_PLAYER == 1) pause_ms(500);
            deal(CARDS_COMPUTER, SUM_COMPUTER, 19);
        }
        judge();
    };

    // One turn of the computer: it stands or takes one card. True when it stood.
    auto AI_COMPUTER = [&] {
        int16_t RANDOM_NUMBER = 0;
        bool stands;
        if (QUIT_PLAYER == 1 && SUM_PLAYER < SUM_COMPUTER) {
            stands = true;
        } else if (SUM_COMPUTER <= 16) {
            stands = false;
        } else {
            store(RANDOM_NUMBER, random_int(COMPUTER_DRAW_BOUND));
            stands = RANDOM_NUMBER == 0;
        }
        if (!stands) {
            CALL_CARDS("computer");
            return false;
        }
        QUIT_COMPUTER = 1;
        CARDS_COMPUTER = join(CARDS_COMPUTER, "    END");
        goto_xy(1, 19);
        write_text(CARDS_COMPUTER);
        if (QUIT_PLAYER == 1) pause_ms(1000);
        return true;
    };

    SAVE();
    PRINT("playing");
    CALL_CARDS("player");
    for (;;) {
        if (QUIT_COMPUTER == 0 && AI_COMPUTER()) judge();
        if (QUIT_PLAYER == 0) {
            INPUT = read_key();
            if (INPUT == '4') {
                CALL_CARDS("player");
            } else if (INPUT == '2') {
                CARDS_PLAYER = join(CARDS_PLAYER, "   END");
                goto_xy(1, 7);
                write_text(CARDS_PLAYER);
                QUIT_PLAYER = 1;
                judge();
            } else if (INPUT == 'x') {
                end_program();
            }
        }
        if (QUIT_PLAYER == 1 && QUIT_COMPUTER == 1) break;
    }
    goto_xy(1, 25);
    write_text("Press any key to continue...");
    read_key();
}
