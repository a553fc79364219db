// The terminal backend on a terminal given as two streams: benchmarks and
// tests render into a pipe with it.
#pragma once

#include <cstdio>

// Starts the console on a terminal given as two streams and a terminal type,
// as start_terminal_console does with the controlling terminal. A pipe has no
// size of its own: the terminal library takes it from LINES and COLUMNS there.
void start_terminal_console_on(std::FILE* in, std::FILE* out, const char* type);
