// Console services: the program-wide 80x25 screen model with its cursor, key
// and line input, pauses, the random source and the program's end; and the
// seams that a platform's backend, clock and end fill in.
#pragma once

#include <array>
#include <cstdint>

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

// Platform seam: what the console needs of whatever shows the screen and
// delivers keys. The backend renders the screen model before it waits for a
// key, before a pause and at the end; the game never calls it directly.
// The platform owns its backend (a static object): the console only refers
// to it and never destroys it, so the destructor is protected and not
// virtual, and nothing needs operator delete.
class ConsoleBackend {
  public:
    // Renders, then waits for the next key event. Raises the run-time stop at
    // the end of keyboard input, ends the program (end_program) on an
    // interrupt or hang-up.
    virtual int next_key() = 0;
    // Renders, then waits `ms` milliseconds; keys typed meanwhile stay queued.
    virtual void pause(int ms) = 0;
    // Renders the last screen and gives the terminal back. Safe to call twice.
    virtual void end() = 0;
    // Told before every key the game reads, before next_key and also before
    // the second code of a key without a character, which the console gives
    // from what it holds. Nothing by default.
    virtual void reading_key() {}

  protected:
    ~ConsoleBackend() = default;
};

// Installs the backend the console runs on (ending the one before, if any),
// clears the screen model and gives the random source back its generator.
void start_console(ConsoleBackend& backend);
// Ends the backend (restoring the terminal); nothing happens without one.
void end_console();
// The backend the console runs on, or nullptr before the first start.
ConsoleBackend* console_backend();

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

// Platform seam: the time of day, as a number that differs from run to run
// (the microseconds of the clock, cut to 32 bits, on Linux and Windows; the
// BIOS ticks since midnight on DOS). It seeds the random source.
uint32_t clock_seed();

// Seeds the random source from the time of day (clock_seed).
void seed_random();
// Seeds the random source with `seed`: the same seed gives the same draws.
void seed_random(uint32_t seed);
// A uniform integer from 0 to n-1; n must be at least 1.
int random_int(int n);
// Where random_int takes its draws from instead of the generator (given the
// bound n, giving 0..n-1), or nullptr for the generator; start_console puts
// the generator back.
using DrawSource = int (*)(int n);
void set_draw_source(DrawSource source);

// Platform seam: ends the program at once with exit status `status` (0 for
// "x" and the end of a match, 130 for Ctrl-C, 128 + signal for a hang-up or
// termination). On Linux and Windows it throws ProgramEnd, which the
// program's entry catches; on DOS it ends the console and the process.
[[noreturn]] void end_program(int status = 0);
