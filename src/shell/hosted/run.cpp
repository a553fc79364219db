// The program's ends on the hosted platforms (Linux, Windows): the end and
// the run-time stop unwind as exceptions, which RUN_PROGRAM turns into the
// exit status once the terminal is given back.
#include <cstdio>

#include "screen/console.h"
#include "screen/hosted/frames.h"
#include "screen/runtime.h"
#include "shell/menu.h"

void end_program(int status) {
    throw ProgramEnd{status};
}

void raise_stop(const RunTimeStop& stop) {
    throw stop;
}

int RUN_PROGRAM() {
    try {
        PROGRAM();
    } catch (const ProgramEnd& end) {
        end_console();
        return end.status;
    } catch (const RunTimeStop& stop) {
        end_console();
        std::fputs(stop_report(stop).c_str(), stdout);
        std::fflush(stdout);
        return STOP_STATUS;
    }
}
