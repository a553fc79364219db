// The terminal backend of the console: the controlling terminal through
// ncurses. This header is free of curses; only terminal.cpp includes it.
#pragma once

#include <cstdio>
#include <stdexcept>

// Starts the console on the controlling terminal. Throws std::runtime_error
// with a one-line explanation when there is no usable terminal.
void start_terminal_console();

// Starts the console on a terminal given as two streams and a terminal type,
// as start_terminal_console does with the controlling terminal (benchmarks
// use it to render into a pipe).
void start_terminal_console_on(std::FILE* in, std::FILE* out, const char* type);
