// The table screen, drawn from the values it is handed.
#include "screen/table.h"

#include "screen/console.h"

void PRINT_CRT(Text SCENE, Text ACCOUNTP, int16_t TOTALPLAYER, int16_t TOTALCOMPUTER,
               int16_t BETPLAYER, int16_t BETCOMPUTER) {
    const char* add_key;
    const char* cut_key;
    if (SCENE == "bet") {
        add_key = "8: ADD THE BET";
        cut_key = "2: CUT DOWN THE BET";
    } else if (SCENE == "playing") {
        add_key = "4: CALL CARD";
        cut_key = "2: STOP CALL CARDS";
    } else {
        // An unknown scene returns before the screen is cleared, so what was shown stays
        // untouched.
        return;
    }
    // This wipes the whole screen, cards included, so PRINT_CARDS has to run after it.
    clear_screen();
    goto_xy(1, 1);
    write_text(ACCOUNTP);
    write_text(": ");
    write_number(TOTALPLAYER);
    write_text(" BET: ");
    write_number(BETPLAYER);
    goto_xy(1, 13);
    write_text("computer: ");
    write_number(TOTALCOMPUTER);
    write_text(" BET: ");
    write_number(BETCOMPUTER);
    // Column first, then row: the three key hints stand below each other from column 50.
    goto_xy(50, 1);
    write_text("x: EXIT TO SYSTEM");
    goto_xy(50, 2);
    write_text(add_key);
    goto_xy(50, 3);
    write_text(cut_key);
}

// Clears nothing itself; each hand starts six rows below its owner's heading, 7 under 1 and 19
// under 13.
void PRINT_CARDS(Text CARDSPLAYER, Text CARDSCOMPUTER) {
    goto_xy(1, 7);
    write_text(CARDSPLAYER);
    goto_xy(1, 19);
    write_text(CARDSCOMPUTER);
}
