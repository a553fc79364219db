// ncurses alone sending an update, and the terminal description's clear.
#include "floor.h"

#include <curses.h>
#include <term.h>

#include <stdexcept>

CursesUpdate curses_update(const ScreenModel& from, const ScreenModel& to) {
    return {changed_runs(from, to), to.column, to.row};
}

void curses_show(const ScreenModel& screen) {
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        // The last cell of the window refuses to advance the cursor; its
        // character is written all the same.
        mvwaddnstr(stdscr, r, 0, screen.cells[r].data(), SCREEN_COLUMNS);
    }
    wmove(stdscr, screen.row - 1, screen.column - 1);
    wrefresh(stdscr);
}

void curses_apply(const CursesUpdate& update) {
    for (const auto& run : update.runs) {
        mvwaddnstr(stdscr, run.row - 1, run.column - 1, run.text.data(),
                   static_cast<int>(run.text.size()));
    }
    wmove(stdscr, update.row - 1, update.column - 1);
    wrefresh(stdscr);
}

std::string terminal_clear() {
    const char* clear = tigetstr("clear");
    if (clear == nullptr || clear == reinterpret_cast<const char*>(-1)) {
        throw std::runtime_error("the terminal description has no clear sequence");
    }
    return clear;
}
