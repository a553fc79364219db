// The game's own terminal backend rendering into a pipe, as an
// xterm-256color terminal of 80x25, so that the bytes it sends can be counted.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

#include "screen/console.h"

class Wire {
  public:
    // Starts the console on the terminal backend; once per process.
    Wire();
    ~Wire() { stop_draining(); }
    // Replays `screen` into the console and renders it.
    void render(const ScreenModel& screen);
    // Renders `screen` and returns the bytes the backend sent for it.
    std::size_t bytes_to(const ScreenModel& screen);
    // While timing renders, a thread reads the pipe so that it never fills.
    void start_draining();
    void stop_draining();

  private:
    std::size_t drain();
    int read_fd_ = -1;
    std::thread drainer_;
    std::atomic<bool> draining_{false};
};
