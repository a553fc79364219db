// The bare reference program: ncurses opens the controlling terminal as
// torvane does (newterm on /dev/tty), draws the title screen's text at its
// places, waits for one key and ends. torvane's start-up, memory and idle
// figures are set beside it.
#include <curses.h>

#include <cstdio>
#include <cstdlib>

int main() {
    std::FILE* in = std::fopen("/dev/tty", "r");
    std::FILE* out = std::fopen("/dev/tty", "w");
    const char* type = std::getenv("TERM");
    if (in == nullptr || out == nullptr || type == nullptr) return 1;
    SCREEN* screen = newterm(type, out, in);
    if (screen == nullptr) return 1;
    set_term(screen);
    cbreak();
    noecho();
    keypad(stdscr, TRUE);
    mvaddstr(0, 34, "TORVANE");
    mvaddstr(9, 34, "BUILD BY");
    mvaddstr(11, 31, "vedrin_3306_qx");
    mvaddstr(24, 24, "Press any key to continue...");
    refresh();
    getch();
    endwin();
    delscreen(screen);
    return 0;
}
