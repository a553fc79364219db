// The match verdict and the end screens in the computer's voice.
#include "screen/verdict.h"

#include "screen/console.h"

Text WIN_FAIL_U(int16_t TOTAL_PLAYER_U, int16_t TOTAL_COMPUTER_U) {
    auto FAIL = [] {
        clear_screen();
        write_text("I am sorry, I have won all of your money...");
    };
    auto WIN = [] {
        clear_screen();
        write_text("Perfact, I have no word to say!!!");
    };
    // An undecided match yields the empty text.
    Text result;
    if (TOTAL_PLAYER_U == 0) {
        result = "fail";
        FAIL();
    }
    if (TOTAL_COMPUTER_U == 0) {
        result = "win";
        WIN();
    }
    return result;
}
