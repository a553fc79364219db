// Starting a program on a pseudo-terminal, reading it, and what /proc tells of it.
#include "pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Files under /proc report a size of 0, so the text is read to the end of the stream instead of by
// size.
std::string proc_file(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    if (!in) throw std::runtime_error(std::string("cannot read /proc/PID/") + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

double seconds(const struct timespec& at) {
    return static_cast<double>(at.tv_sec) + static_cast<double>(at.tv_nsec) * 1e-9;
}

// CLOCK_MONOTONIC counts from one origin for all processes, so the stamp the child takes can be
// subtracted from a time taken here.
double monotonic_now() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return seconds(now);
}

}  // namespace

PtyProgram::PtyProgram(const std::string& path, const std::string& dir) {
    // The child sends the moment of its exec through this pipe, which the
    // exec closes.
    int stamp[2];
    if (pipe2(stamp, O_CLOEXEC) != 0) fail("pipe");
    std::string home = "HOME=" + dir;
    char term[] = "TERM=xterm-256color";
    char search[] = "PATH=/usr/bin:/bin";
    // argv and env are built before the fork, because building strings in the child could allocate
    // memory there.
    char* env[] = {term, home.data(), search, nullptr};
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    struct winsize size = {25, 80, 0, 0};

    // The child gets the new terminal as its controlling terminal and as its standard streams, so
    // its /dev/tty is this one.
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
        close(stamp[0]);
        close(stamp[1]);
        fail("forkpty");
    }
    if (pid_ == 0) {
        // Only async-signal-safe calls between the fork and the exec.
        struct timespec now;
        if (chdir(dir.c_str()) != 0) _exit(126);
        // Taken after chdir and right before execve, so that neither the fork nor the directory
        // change counts as start-up time.
        clock_gettime(CLOCK_MONOTONIC, &now);
        [[maybe_unused]] ssize_t n = write(stamp[1], &now, sizeof now);
        execve(path.c_str(), argv, env);
        _exit(127);
    }
    // While the parent held a write end, the read below would never see the end of the pipe if the
    // child exited before writing its stamp.
    close(stamp[1]);
    struct timespec at {};
    ssize_t n = read(stamp[0], &at, sizeof at);
    close(stamp[0]);
    // The destructor does not run for an object whose constructor throws, so the child is reaped
    // and the terminal closed here.
    if (n != static_cast<ssize_t>(sizeof at)) {
        waitpid(pid_, nullptr, 0);
        close(master_);
        throw std::runtime_error("cannot start " + path);
    }
    exec_at_ = seconds(at);
}

PtyProgram::~PtyProgram() {
    // finish() sets pid_ to -1 once it has reaped the program; kill(-1) would signal every process
    // this user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

bool PtyProgram::read_some(int timeout_ms) {
    struct pollfd fd = {master_, POLLIN, 0};
    int ready = poll(&fd, 1, timeout_ms);
    if (ready < 0 && errno != EINTR) fail("poll");
    // True says only that the terminal is still open: a timeout or an interrupted poll gives it
    // too, with nothing added to seen_.
    if (ready <= 0) return true;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    // EIO: the program closed its side of the terminal.
    if (n <= 0) return n < 0 && errno == EINTR;
    seen_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

double PtyProgram::wait_for(const std::string& text) {
    double deadline = monotonic_now() + 10;
    for (;;) {
        // The search covers all the unconsumed output, so a text split over two reads is found.
        // Erasing through the match makes the next call look only at what came after it.
        if (auto at = seen_.find(text); at != std::string::npos) {
            double arrived = monotonic_now();
            seen_.erase(0, at + text.size());
            return arrived - exec_at_;
        }
        double left = deadline - monotonic_now();
        if (left <= 0) throw std::runtime_error("'" + text + "' did not arrive in 10 s");
        // The extra millisecond rounds up: with 0.0004 s left the cast gives 0, and poll would
        // spin instead of waiting 1 ms.
        if (!read_some(static_cast<int>(left * 1000) + 1)) {
            throw std::runtime_error("the program ended before '" + text + "' arrived");
        }
    }
}

void PtyProgram::send(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        fail("writing keys");
    }
}

// What arrives meanwhile is appended to seen_, where a later wait_for can still match it.
void PtyProgram::idle(int ms) {
    double deadline = monotonic_now() + ms / 1000.0;
    for (double left = ms / 1000.0; left > 0; left = deadline - monotonic_now()) {
        if (!read_some(static_cast<int>(left * 1000) + 1)) return;
    }
}

long PtyProgram::peak_rss_kib() const {
    std::string status = proc_file(pid_, "status");
    auto at = status.find("VmHWM:");
    if (at == std::string::npos) throw std::runtime_error("no VmHWM in /proc/PID/status");
    return std::stol(status.substr(at + 6));
}

long PtyProgram::cpu_ticks() const {
    // Fields 14 and 15 (utime, stime); the name in parentheses may hold blanks.
    std::string stat = proc_file(pid_, "stat");
    // The last ')' ends the name even if the name holds one: "42 (a) b) S 1" leaves "S 1". The
    // first field left is number 3, so the loop skips 3 to 13.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; i <= 13; ++i) fields >> field;
    fields >> utime >> stime;
    if (!fields) throw std::runtime_error("cannot parse /proc/PID/stat");
    return utime + stime;
}

bool PtyProgram::finish() {
    double deadline = monotonic_now() + 10;
    while (monotonic_now() < deadline) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        // Keep reading so that the program never blocks on a full terminal;
        // once the terminal has closed, just wait.
        if (!read_some(10)) poll(nullptr, 0, 10);
    }
    // The program still runs and pid_ is kept, so the destructor kills and reaps it.
    return false;
}
