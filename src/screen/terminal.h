// The terminal backend of the console: the controlling terminal through
// ncurses. This header is free of curses; only terminal.cpp includes it.
#pragma once

#include <stdexcept>

// Starts the console on the controlling terminal. Throws std::runtime_error
// with a one-line explanation when there is no usable terminal.
void start_terminal_console();
