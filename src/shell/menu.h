// The program's run and its main menu.
#pragma once

// The main menu: "1" opens a new account, "2" loads one, "x" ends.
void MEAU();

// Opens a new account and runs its match.
void NEWGAME();

// The program from the seeding of the random source to its end, on a console
// already started: every way out becomes the exit status, the terminal is
// given back, and the run-time stop's report goes to standard output.
int RUN_PROGRAM();
