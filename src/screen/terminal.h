// The console's backend on this platform: the controlling terminal through
// ncurses on Linux, the console window on Windows. This header is free of
// either; only the platform's backend file includes them.
#pragma once

#include <stdexcept>

// Starts the console on the player's terminal, whose size it takes from the
// terminal alone. Throws std::runtime_error with a one-line explanation when
// there is no usable terminal.
void start_terminal_console();
