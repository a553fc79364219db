// Console services: the program-wide 80x25 screen model with its cursor, key
// and line input, pauses, the random source and the program's end; plus the
// test hook that runs the console without a terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screen/runtime.h"

inline constexpr int SCREEN_COLUMNS = 80;
inline constexpr int SCREEN_ROWS = 25;

// The screen model: 25 rows of 80 one-byte cells and a cursor (column, row)
// counted from 1 at the top left. The cursor never leaves the screen.
struct ScreenModel {
    std::array<std::array<char, SCREEN_COLUMNS>, SCREEN_ROWS> cells;
    int column = 1;
    int row = 1;
};

// A key event from a backend: a byte 0..255 for a key with a character, or
// EXTENDED_KEY + a PC scan code for a key without one (read as 0, then the code).
inline constexpr int EXTENDED_KEY = 256;
constexpr int extended(int scan_code) {
    return EXTENDED_KEY + scan_code;
}

// What the console needs of whatever shows the screen and delivers keys.
// The backend renders the screen model before it waits for a key, before a
// pause and at the end; the game never calls it directly.
class ConsoleBackend {
  public:
    virtual ~ConsoleBackend() = default;
    // Renders, then waits for the next key event. Raises the run-time stop at
    // the end of keyboard input, a ProgramEnd on an interrupt or hang-up.
    virtual int next_key() = 0;
    // Renders, then waits `ms` milliseconds; keys typed meanwhile stay queued.
    virtual void pause(int ms) = 0;
    // Renders the last screen and gives the terminal back. Safe to call twice.
    virtual void end() = 0;
};

// Installs the backend the console runs on and clears the screen model.
void start_console(std::unique_ptr<ConsoleBackend> backend);
// Ends the backend (restoring the terminal); nothing happens without one.
void end_console();

const ScreenModel& screen_model();
// The last row of the screen model that is not blank, from 1; 0 for none.
// Backends end below it, so that the last screen stays above what follows.
int last_used_row();

void clear_screen();
// Moves the cursor; a position off the screen is ignored.
void goto_xy(int column, int row);
void write_text(const Text& s);
void write_char(char c);
void write_number(int16_t n);
// A line end: the cursor goes to column 1 of the next row, scrolling below row 25.
void write_line_end();

// One key without echo; a key without a character reads as 0, then its code.
char read_key();
// One line with echo, ended by Enter; at most 254 characters are taken.
Text read_line();

void pause_ms(int ms);

// Seeds the random source from the time of day.
void seed_random();
// A uniform integer from 0 to n-1; n must be at least 1.
int random_int(int n);

// Ends the program at once with exit status 0.
[[noreturn]] void end_program();

// --- Test hook -------------------------------------------------------------

// Runs the console without a terminal: keys come from `keys` (running out is
// an end of input), random draws from `draw` (given the bound n), pauses are
// recorded instead of slept. `before_read`, if set, runs before every key read,
// the second code of a key without a character included.
void start_test_console(std::vector<int> keys, std::function<int(int)> draw = {},
                        std::function<void()> before_read = {});
// Draws taken in order from a list; each must lie below its bound, and
// running out fails the test that forgot one.
std::function<int(int)> scripted_draws(std::vector<int> draws);
// Keys of a string, one event per byte.
std::vector<int> keys_of(const std::string& s);
// Pauses recorded by the test console, in milliseconds, in order.
const std::vector<int>& recorded_pauses();
// Runs `at_pause` at every pause of the test console from now on (with its
// milliseconds), so that a test sees the screen the player waits on.
void on_test_pause(std::function<void(int)> at_pause);
// Scripted keys not yet read.
std::size_t keys_left();
// The screen model as 25 strings of 80 characters.
std::vector<std::string> screen_rows();
