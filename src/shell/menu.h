// The program's run and its main menu.
#pragma once

// The main menu: "1" opens a new account, "2" loads one, "x" ends.
void MEAU();

// Opens a new account and runs its match.
void NEWGAME();

// The program from the seeding of the random source to its end, on a console
// already started. It never returns: every way out is the end seam
// (end_program) or the run-time stop (raise_stop).
[[noreturn]] void PROGRAM();

// The program on a hosted platform (Linux, Windows), where the ends are
// exceptions: PROGRAM with every way out turned into the exit status, the
// terminal given back, and the run-time stop's report on standard output.
int RUN_PROGRAM();
