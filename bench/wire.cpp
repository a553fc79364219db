// The pipe the terminal backend writes into, and its readers.
#include "wire.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "screen/unix/pipe_terminal.h"
#include "screens.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

Wire::Wire() {
    int out[2];
    int in[2];
    if (pipe(out) != 0 || pipe(in) != 0) fail("pipe");
    // Only the read end is non-blocking, so that drain() can tell an empty pipe from a wait. The
    // write end still blocks when the pipe is full.
    fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
    read_fd_ = out[0];
    // A pipe has no window size: curses takes it from these.
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    // The input pipe is never written: renders here come from pauses, not keys.
    std::FILE* input = fdopen(in[0], "r");
    std::FILE* output = fdopen(out[1], "w");
    if (input == nullptr || output == nullptr) fail("fdopen");
    start_terminal_console_on(input, output, "xterm-256color");
}

// show() only brings the console's model up to date; the pause, of no length, is what makes the
// backend send the difference.
void Wire::render(const ScreenModel& screen) {
    show(screen);
    pause_ms(0);
}

// Counts whatever is in the pipe, including bytes left by earlier renders. It must not run while
// the draining thread does, which would take part of them.
std::size_t Wire::bytes_to(const ScreenModel& screen) {
    render(screen);
    return drain();
}

std::size_t Wire::drain() {
    std::size_t total = 0;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(read_fd_, buffer, sizeof buffer);
        if (n > 0) {
            total += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return total;
        } else {
            fail("reading the terminal pipe");
        }
    }
}

void Wire::start_draining() {
    // Set before the thread starts, or its loop could end at once.
    draining_ = true;
    drainer_ = std::thread([this] {
        while (draining_) {
            struct pollfd fd = {read_fd_, POLLIN, 0};
            // The 20 ms limit lets the thread notice a cleared draining_ even when nothing
            // arrives.
            if (poll(&fd, 1, 20) > 0) drain();
        }
    });
}

void Wire::stop_draining() {
    draining_ = false;
    // The destructor calls this again after an explicit stop; by then the thread is no longer
    // joinable.
    if (drainer_.joinable()) drainer_.join();
}
