// ncurses alone, without the game's screen model: the floor that the cost of
// the backend's render is compared against. It uses the window of the
// console that Wire started.
#pragma once

#include <string>
#include <vector>

#include "screens.h"

// An update as ncurses alone would get it: the changed runs and the cursor.
struct CursesUpdate {
    std::vector<ChangedRun> runs;
    int column;
    int row;
};
CursesUpdate curses_update(const ScreenModel& from, const ScreenModel& to);

// Puts `screen` whole into the curses window and refreshes it.
void curses_show(const ScreenModel& screen);
// Writes the runs of `update` into the curses window, places the cursor, refreshes.
void curses_apply(const CursesUpdate& update);

// The terminal's clear sequence, as its description gives it.
std::string terminal_clear();
