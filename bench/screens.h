// The screens of one scripted match as the game draws them, and what a
// terminal needs at the least to go from one screen to the next.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "screen/console.h"

// The screen at each key read of the scripted match, in the order they come.
enum Step {
    BET_NOTHING,     // betting, nothing staked yet
    BET_RAISED,      // after "8": 10 staked
    HAND_BEGUN,      // after "4": the table of the hand, one card each
    SECOND_CARDS,    // after "4": a second card each
    COMPUTER_STOOD,  // after "4": the player's third card, the computer stands
    PLAYER_CARD,     // after "4": the player's fourth card, nothing else
    STEP_COUNT
};

// Plays one match from the betting to the fourth card of its first hand
// under the test console, with fixed keys and cards, and returns the screen
// at every key read. The hand saves its account file in the working directory.
std::vector<ScreenModel> play_scripted_match();

// Makes the console's screen model equal to `screen`, through the console
// services, so that the backend renders it as if the game had drawn it.
void show(const ScreenModel& screen);

// A run of changed cells within one row, from `column` on (counted from 1).
struct ChangedRun {
    int row;
    int column;
    std::string text;
};
std::vector<ChangedRun> changed_runs(const ScreenModel& from, const ScreenModel& to);

// The cursor move to (column, row) as xterm's CUP sequence: ESC [ row ; column H.
std::string cursor_move(int column, int row);

// The floor for going from `from` to `to`: every changed cell, one cursor
// move before each run of them and one to the final cursor.
std::size_t minimal_bytes(const ScreenModel& from, const ScreenModel& to);

// A repaint of `to` whole: `clear`, then each row that is not blank from
// column 1 to its last character after a cursor move, then the final cursor.
std::size_t full_repaint_bytes(const ScreenModel& to, const std::string& clear);
