// The program's run: title, main menu, a match, and the end in every form.
#include "shell/menu.h"

#include "accounts/account.h"
#include "rules/game.h"
#include "screen/console.h"
#include "screen/runtime.h"
#include "screen/title.h"

void NEWGAME() {
    NEWGAME_INIT();
    GAME();
}

void MEAU() {
    clear_screen();
    write_text("1: NEW GAME");
    write_line_end();
    write_text("2: LOAD GAME");
    write_line_end();
    write_text("x: EXIT");
    write_line_end();
    for (;;) {
        char INPUT = read_key();
        if (INPUT == '1') NEWGAME();
        if (INPUT == '2') LOADGAME();
        if (INPUT == 'x') end_program();
        // The menu is drawn once per run: after a match the program ends.
        if (INPUT == '1' || INPUT == '2') return;
    }
}

void PROGRAM() {
    seed_random();
    README();
    MEAU();
    end_program();
}
