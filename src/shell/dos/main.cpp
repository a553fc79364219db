// The entry of the DOS program and its two ends: the planned end and the
// run-time stop, which end the process without unwinding.
#include <cstddef>

#include "screen/console.h"
#include "screen/dos/dos_calls.h"
#include "screen/runtime.h"
#include "screen/terminal.h"
#include "shell/menu.h"

namespace {

constexpr std::uint16_t STANDARD_OUTPUT = 1;

// Writes to standard output with DOS's line ends, so that the report reads
// right on the screen and in a redirected file.
void write_output(const char* data, std::size_t count) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (data[i] != '\n') continue;
        dos_write(STANDARD_OUTPUT, data + from, i - from);
        dos_write(STANDARD_OUTPUT, "\r\n", 2);
        from = i + 1;
    }
    dos_write(STANDARD_OUTPUT, data + from, count - from);
}

}  // namespace

void end_program(int status) {
    end_console();
    dos_exit(static_cast<std::uint8_t>(status));
}

void raise_stop(const RunTimeStop& stop) {
    end_console();
    write_stop_report(stop, [](const char* data, std::size_t count) { write_output(data, count); });
    dos_exit(STOP_STATUS);
}

extern "C" int main() {
    start_terminal_console();
    PROGRAM();
}
