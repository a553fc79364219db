// The run-time stop, the planned end, the checked 16-bit store, the checked
// card-table index and the 255-character text join that every part relies on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/function_ref.h"
#include "screen/text.h"

inline constexpr std::size_t TEXT_LIMIT = Text::LIMIT;

// Run-time error codes, as the report numbers them.
inline constexpr int ERR_FILE_NOT_FOUND = 2;
inline constexpr int ERR_INVALID_FILENAME = 3;
inline constexpr int ERR_TOO_MANY_OPEN_FILES = 4;
inline constexpr int ERR_ACCESS_DENIED = 5;
inline constexpr int ERR_INVALID_HANDLE = 6;
inline constexpr int ERR_READ_PAST_END = 100;
inline constexpr int ERR_DISK_FULL = 101;
inline constexpr int ERR_FILE_NOT_OPEN = 103;
inline constexpr int ERR_RANGE_CHECK = 201;
inline constexpr int ERR_ARITHMETIC_OVERFLOW = 215;

// Exit status of a run that ended with the run-time stop.
inline constexpr int STOP_STATUS = 217;

// The return addresses of a stop's call stack, innermost first, held in
// place: at most STOP_FRAMES of them, further ones are dropped.
inline constexpr std::size_t STOP_FRAMES = 64;
struct StopFrames {
    void* items[STOP_FRAMES] = {};
    std::size_t count = 0;

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    void* front() const { return items[0]; }
    void* operator[](std::size_t i) const { return items[i]; }
    void* const* begin() const { return items; }
    void* const* end() const { return items + count; }
    void push_back(void* frame) {
        if (count < STOP_FRAMES) items[count++] = frame;
    }
};

// The run-time stop. `code` selects the message; `unknown` marks a system
// error number that has no message of its own ("Unknown Run-Time error").
// The call stack is captured where the stop is raised.
struct RunTimeStop {
    int code;
    bool unknown;
    StopFrames frames;
};

// A planned end of the program with its exit status (0 for "x" and the end
// of a match, 130 for Ctrl-C, 128 + signal for a hang-up or termination):
// what the hosted platforms' end seam throws.
struct ProgramEnd {
    int status;
};

// Raises the run-time stop located at `where`, the return address into the
// routine that failed: each platform's code that maps the system's errors to
// the codes above uses it. It captures the call stack and hands the stop to
// raise_stop.
[[noreturn]] void raise_stop_at(int code, bool unknown, void* where);

// Raises the run-time stop with one of the codes above.
[[noreturn]] void run_error(int code);

// Platform seam: ends the run with this stop. On Linux and Windows it throws
// the stop, which the program's entry catches; on DOS it ends the console,
// writes the report to standard output and ends the process with STOP_STATUS.
[[noreturn]] void raise_stop(const RunTimeStop& stop);

// The message line of the report for a stop.
Text stop_message(const RunTimeStop& stop);

// Writes the whole report of the run-time stop, as it goes to standard
// output, through `out` in pieces (each a count of characters, no NUL):
// "An unhandled exception occurred at 0x" + eight hexadecimal digits + " :",
// the message, one line per frame, an empty line.
void write_stop_report(const RunTimeStop& stop, FunctionRef<void(const char*, std::size_t)> out);

// The decimal digits of `value`, at least `least` of them (zeros in front),
// after a minus sign if it is negative.
Text decimal(int value, int least = 1);

// Stores `value` into a 16-bit variable if it fits -32768..32767; otherwise
// the run-time stop "Range check error", leaving the variable as it was.
void store(int16_t& target, int value);

// Checks a card-table row (1..13) and gives its zero-based index.
int card_index(int row);

// Joins two texts, keeping the first 255 characters of the result.
Text join(const Text& a, const Text& b);
