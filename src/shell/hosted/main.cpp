// The entry of the torvane program: the console on the controlling terminal,
// then the program's run.
#include <cstdio>
#include <stdexcept>

#include "screen/terminal.h"
#include "shell/menu.h"

int main() {
    try {
        start_terminal_console();
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return RUN_PROGRAM();
}
