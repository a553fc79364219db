// A program run in a pseudo-terminal of 80x25 as xterm-256color, the way a
// player starts it: what it sends, when it arrives, its memory and its CPU time.
#pragma once

#include <sys/types.h>

#include <string>

class PtyProgram {
  public:
    // Starts `path` in `dir` with a plain environment (TERM, HOME, PATH).
    PtyProgram(const std::string& path, const std::string& dir);
    // Kills the program if it still runs, and reaps it.
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    // Reads what the program sends until `text` has arrived, and returns the
    // seconds from its exec to then. Throws when it has not come in 10 s.
    double wait_for(const std::string& text);
    void send(const std::string& keys);
    // Reads and drops whatever the program sends for `ms` milliseconds.
    void idle(int ms);
    // The peak resident memory of the program since its exec (VmHWM), in KiB.
    long peak_rss_kib() const;
    // CPU time used so far, user and system, in clock ticks.
    long cpu_ticks() const;
    // Waits up to 10 s for the program to end; true when it exited with status 0.
    bool finish();

  private:
    // Reads what arrived within `timeout_ms`; false when the terminal closed.
    bool read_some(int timeout_ms);
    pid_t pid_ = -1;
    int master_ = -1;
    double exec_at_ = 0;
    std::string seen_;
};
