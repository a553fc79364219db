// The scripted match, the screen replay and the byte floors of an update.
#include "screens.h"

#include <stdexcept>

#include "rules/game.h"
#include "shell/state.h"
#include "support/test_console.h"

namespace {

// The row's cells up to its last character that is not blank.
std::string row_text(const ScreenModel& screen, int row) {
    const auto& cells = screen.cells[row - 1];
    std::string text(cells.begin(), cells.end());
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

std::vector<ScreenModel> play_scripted_match() {
    std::vector<ScreenModel> screens;
    // "8" raises, then "4" begins the hand and draws three more cards; "x" leaves.
    // Draws: the computer stakes 20; the player gets 7, 3, 4, 5; the computer
    // 9 and 8, then stands at 17 on the coin toss.
    start_test_console(keys_of("84444x"), scripted_draws({1, 6, 8, 2, 7, 3, 0, 4}),
                       [&] { screens.push_back(screen_model()); });
    ACCOUNT = "PLAYER";
    SAVE_NAME = "PLAYER.dat";
    TOTAL_PLAYER = 1000;
    TOTAL_COMPUTER = 1000;
    BET_PLAYER = 0;
    BET_COMPUTER = 0;
    try {
        GAME();
    } catch (const ProgramEnd&) {
        // The "x" at the end of the script.
    }
    if (screens.size() != STEP_COUNT) {
        throw std::logic_error("the scripted match read " + std::to_string(screens.size()) +
                               " keys instead of " + std::to_string(STEP_COUNT));
    }
    // The card step must change the player's hand row alone.
    for (const auto& run : changed_runs(screens[COMPUTER_STOOD], screens[PLAYER_CARD])) {
        if (run.row != 7) throw std::logic_error("the card step changed more than one row");
    }
    return screens;
}

void show(const ScreenModel& screen) {
    clear_screen();
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        std::string text = row_text(screen, row);
        // Writing the last cell of the screen would scroll it.
        if (row == SCREEN_ROWS && text.size() == SCREEN_COLUMNS) {
            throw std::logic_error("a screen with its last cell written cannot be replayed");
        }
        goto_xy(1, row);
        write_text(text);
    }
    goto_xy(screen.column, screen.row);
    const ScreenModel& shown = screen_model();
    if (shown.cells != screen.cells || shown.column != screen.column || shown.row != screen.row) {
        throw std::logic_error("the replayed screen differs from the one drawn");
    }
}

std::vector<ChangedRun> changed_runs(const ScreenModel& from, const ScreenModel& to) {
    std::vector<ChangedRun> runs;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        for (int c = 0; c < SCREEN_COLUMNS; ++c) {
            if (from.cells[r][c] == to.cells[r][c]) continue;
            int start = c;
            while (c < SCREEN_COLUMNS && from.cells[r][c] != to.cells[r][c]) ++c;
            runs.push_back({r + 1, start + 1, std::string(&to.cells[r][start], c - start)});
        }
    }
    return runs;
}

std::string cursor_move(int column, int row) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::size_t minimal_bytes(const ScreenModel& from, const ScreenModel& to) {
    std::size_t bytes = cursor_move(to.column, to.row).size();
    for (const auto& run : changed_runs(from, to)) {
        bytes += cursor_move(run.column, run.row).size() + run.text.size();
    }
    return bytes;
}

std::size_t full_repaint_bytes(const ScreenModel& to, const std::string& clear) {
    std::size_t bytes = clear.size() + cursor_move(to.column, to.row).size();
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        std::string text = row_text(to, row);
        if (!text.empty()) bytes += cursor_move(1, row).size() + text.size();
    }
    return bytes;
}
