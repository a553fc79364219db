// The title screen: the name, the maker's credit and the prompt.
#include "screen/title.h"

#include "screen/console.h"

void README() {
    clear_screen();
    goto_xy(35, 1);
    write_text("TORVANE");
    goto_xy(35, 10);
    write_text("BUILD BY");
    goto_xy(32, 12);
    write_text("vedrin_3306_qx");
    goto_xy(25, 25);
    write_text("Press any key to continue...");
    read_key();
}
