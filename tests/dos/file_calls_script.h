// A script of DOS file calls, each written as one line with DOS's answer,
// through DOS_FILE_CALLS: run under DOSBox by FCALLS.EXE over int 21h, and
// natively over the tests' model of DOS, so that the model is held to what
// DOS does with the calls the account file makes.
#pragma once

// Runs the script in the working folder (which holds none of its files),
// giving each line, without its line end, to `line`.
void run_file_calls_script(void (*line)(const char* text));
