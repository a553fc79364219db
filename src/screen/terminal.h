// The terminal backend of the console: the controlling terminal through
// ncurses. This header is free of curses; only terminal.cpp includes it.
#pragma once

#include <cstdio>
#include <stdexcept>

// Starts the console on the controlling terminal, whose size it takes from
// the terminal alone. Throws std::runtime_error with a one-line explanation
// when there is no usable terminal: none, a type the terminal library does
// not know, or one that cannot place the cursor.
void start_terminal_console();

// Starts the console on a terminal given as two streams and a terminal type,
// as start_terminal_console does with the controlling terminal (benchmarks
// and tests use it to render into a pipe, which has no size of its own: the
// terminal library takes it from LINES and COLUMNS there).
void start_terminal_console_on(std::FILE* in, std::FILE* out, const char* type);
