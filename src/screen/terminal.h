// The console's backend on this platform: the controlling terminal through
// ncurses on Linux, the console window on Windows, video memory on DOS. This
// header is free of any of them; only the platform's backend file includes
// them.
#pragma once

// Platform seam: starts the console (start_console) on the player's terminal,
// whose size it takes from the terminal alone. Where there is no usable
// terminal, the hosted platforms throw std::runtime_error with a one-line
// explanation, which their entry prints to standard error before it ends
// with status 1.
void start_terminal_console();
