// The run-time stop, the planned end, the checked 16-bit store, the checked
// card-table index and the 255-character text join that every part relies on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Text values: 8-bit characters, at most 255 of them.
using Text = std::string;
inline constexpr std::size_t TEXT_LIMIT = 255;

// Run-time error codes, as the report numbers them.
inline constexpr int ERR_FILE_NOT_FOUND = 2;
inline constexpr int ERR_INVALID_FILENAME = 3;
inline constexpr int ERR_TOO_MANY_OPEN_FILES = 4;
inline constexpr int ERR_ACCESS_DENIED = 5;
inline constexpr int ERR_INVALID_HANDLE = 6;
inline constexpr int ERR_READ_PAST_END = 100;
inline constexpr int ERR_DISK_FULL = 101;
inline constexpr int ERR_RANGE_CHECK = 201;
inline constexpr int ERR_ARITHMETIC_OVERFLOW = 215;

// Exit status of a run that ended with the run-time stop.
inline constexpr int STOP_STATUS = 217;

// The run-time stop. `code` selects the message; `unknown` marks a system
// error number that has no message of its own ("Unknown Run-Time error").
// The call stack is captured where the stop is raised.
struct RunTimeStop {
    int code;
    bool unknown;
    std::vector<void*> frames;
};

// A planned end of the program with its exit status (0 for "x" and the end
// of a match, 130 for Ctrl-C, 128 + signal for a hang-up or termination).
struct ProgramEnd {
    int status;
};

// Raises the run-time stop located at `where`, the return address into the
// routine that failed: each platform's code that maps the system's errors to
// the codes above uses it.
[[noreturn]] void raise_stop_at(int code, bool unknown, void* where);

// Raises the run-time stop with one of the codes above.
[[noreturn]] void run_error(int code);

// The message line of the report for a stop.
std::string stop_message(const RunTimeStop& stop);

// The whole report of the run-time stop, as it goes to standard output.
std::string stop_report(const RunTimeStop& stop);

// Stores `value` into a 16-bit variable if it fits -32768..32767; otherwise
// the run-time stop "Range check error", leaving the variable as it was.
void store(int16_t& target, int value);

// Checks a card-table row (1..13) and gives its zero-based index.
int card_index(int row);

// Joins two texts, keeping the first 255 characters of the result.
Text join(const Text& a, const Text& b);
