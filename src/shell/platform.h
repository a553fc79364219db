// What each platform provides behind the game's seams, in its own folder
// (src/screen/PLATFORM, src/accounts/PLATFORM, src/shell/PLATFORM; Linux and
// Windows share src/screen/hosted and src/shell/hosted). The game's routines
// are the same source everywhere and call only these:
//
//   The program's end and the run-time stop, which never return:
//     [[noreturn]] void end_program(int status);               screen/console.h
//     [[noreturn]] void raise_stop(const RunTimeStop& stop);   screen/runtime.h
//   Hosted: throw ProgramEnd{status} and the stop, caught by RUN_PROGRAM.
//   DOS: end_console(), for the stop write_stop_report to standard output,
//   then end the process with the status (STOP_STATUS for the stop).
//
//   The clock that seeds the random source:
//     uint32_t clock_seed();                                   screen/console.h
//
//   The console's backend, a ConsoleBackend the platform owns statically,
//   installed with start_console(backend):
//     void start_terminal_console();                           screen/terminal.h
//
//   The run-time stop's call stack and the routines' names:
//     StopFrames capture_frames(void* where);                  screen/stack.h
//     uintptr_t frame_offset(void* address, Text& name);       screen/stack.h
//
//   The account file's calls:
//     bool account_name_allowed(const Text& name);             accounts/account_file.h
//     void write_account_file(const Text& file_name, const AccountBytes& bytes);
//     bool read_account_file(const Text& file_name, AccountBytes& bytes,
//                            std::size_t& got);
//
//   The entry: start_terminal_console(), then PROGRAM() (shell/menu.h); the
//   hosted entry runs it through RUN_PROGRAM, which turns every end into the
//   exit status.
//
// Built freestanding (no heap, no exceptions, no hosted library), the game's
// routines need of the platform's start-up only memcpy, memset, memmove and
// memcmp, and the global constructors run (.init_array); a platform whose
// backend class reaches its abstract base's table also gives
// __cxa_pure_virtual. The check in cmake/FreestandingCore.cmake holds them
// to that.
#pragma once

#include "accounts/account_file.h"
#include "screen/console.h"
#include "screen/runtime.h"
#include "screen/stack.h"
#include "screen/terminal.h"
#include "shell/menu.h"
