// The bare reference program: ncurses starts, draws one line, waits for one
// key and ends. torvane's start-up, memory and idle figures are set beside it.
#include <curses.h>

int main() {
    initscr();
    cbreak();
    noecho();
    keypad(stdscr, TRUE);
    mvaddstr(0, 0, "Press any key to continue...");
    refresh();
    getch();
    endwin();
    return 0;
}
