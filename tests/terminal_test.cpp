// The terminal backend over pipes in place of a terminal: a render whose
// write fails is the terminal going away, as a failed read is. The backend
// is one per process, so each case runs in a child of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/unix/pipe_terminal.h"

namespace {

// Starts the backend with its input and output on two pipes, runs `body`
// with the reading end of the output and the writing end of the input, and
// ends the child: status 0 and "no stop" when body returns, else the stop's
// status and message on stderr.
[[noreturn]] void run_on_pipes(const std::function<void(int output, int input)>& body,
                               const char* type = "xterm-256color") {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) _exit(2);
    // A pipe has no size: the terminal library takes it from these.
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    try {
        start_terminal_console_on(fdopen(in[0], "r"), fdopen(out[1], "w"), type);
        body(out[0], in[1]);
        std::fputs("no stop\n", stderr);
        _exit(0);
    } catch (const RunTimeStop& stop) {
        std::fprintf(stderr, "%s\n", stop_message(stop).c_str());
        _exit(STOP_STATUS);
    } catch (const ProgramEnd& end) {
        _exit(end.status);
    }
}

// What the terminal has been sent so far.
std::string sent(int output) {
    fcntl(output, F_SETFL, O_NONBLOCK);
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(output, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    return bytes;
}

TEST(TerminalOutput, ARenderThatReachesTheTerminalGoesOn) {
    EXPECT_EXIT(run_on_pipes([](int output, int) {
                    write_text("HAND");
                    pause_ms(1);
                    if (sent(output).find("HAND") == std::string::npos) _exit(3);
                }),
                testing::ExitedWithCode(0), "no stop");
}

TEST(TerminalOutput, AFailedRenderIsTheRunTimeStop) {
    struct Wait {
        const char* name;
        void (*wait)();
    };
    const Wait waits[] = {
        {"pause",
         [] {
             pause_ms(10);
         }},
        {"key read",
         [] {
             read_key();
         }},
    };
    for (const Wait& w : waits) {
        // The terminal's reader is gone: the write fails with EPIPE (32).
        // The input ends too, so that a render failure that went unnoticed
        // would end as a read past the end rather than wait for ever.
        EXPECT_EXIT(run_on_pipes([&](int output, int input) {
                        write_text("HAND");
                        close(output);
                        close(input);
                        w.wait();
                    }),
                    testing::ExitedWithCode(STOP_STATUS), "Unknown Run-Time error : 032")
            << w.name;
    }
}

TEST(TerminalKeys, AKeyTheLibraryNamesReadsAsItsNameOrItsKeypadLabel) {
    struct Case {
        const char* type;
        const char* bytes;
        std::vector<int> codes;  // what the reads give
    };
    const Case cases[] = {
        // vt52's cursor keys are Esc and a letter, as Alt+letter is elsewhere.
        {"vt52",
         "\x1b"
         "A",
         {0, 72}},
        {"vt52",
         "\x1b"
         "D",
         {0, 75}},
        // The keypad's corners and centre type their labels, which differ by type.
        {"vt100", "\x1bOq", {'1'}},
        {"vt100", "\x1bOr", {'2'}},
        {"vt100", "\x1bOt", {'4'}},
        {"xterm-256color", "\x1bOw", {'7'}},
        {"xterm-256color", "\x1bOu", {'5'}},
        // The keypad's centre in normal mode, which the library names its beginning.
        {"xterm-256color", "\x1bOE", {'5'}},
        // A modified key the library names with no name of ours: its bytes tell it.
        {"xterm-256color", "\x1b[1;5A", {0, 141}},
        {"xterm-256color", "\x1b[1;2P", {0, 84}},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(run_on_pipes(
                        [&](int, int input) {
                            std::string bytes = c.bytes;
                            if (write(input, bytes.data(), bytes.size()) !=
                                static_cast<ssize_t>(bytes.size())) {
                                _exit(2);
                            }
                            // The input ends after the key: a key that gave no
                            // read ends the run rather than waiting for ever.
                            close(input);
                            for (int want : c.codes) {
                                int got = static_cast<unsigned char>(read_key());
                                if (got != want) _exit(3);
                            }
                        },
                        c.type),
                    testing::ExitedWithCode(0), "no stop")
            << c.type << " " << c.codes.back();
    }
}

}  // namespace
