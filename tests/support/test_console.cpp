// The test console: a backend of the console that plays scripts of keys and
// draws and records its pauses, installed through the console's own seams.
#include "support/test_console.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include "screen/console.h"
#include "screen/runtime.h"

namespace {

// Feeds scripted keys to the console one at a time and records the length of each pause instead of
// waiting. start_test_console comes first: it installs the single static backend, then loads its
// script and hooks, which later calls reach through test_backend(). Random draws take a separate
// path, a plain function forwarding to a stored callable. release_test_console empties this shared
// state.
class TestBackend final : public ConsoleBackend {
  public:
    int next_key() override {
        // The read below relies on run_error not returning, as next_ is already past the last key.
        if (next_ >= keys_.size()) run_error(ERR_READ_PAST_END);
        return keys_[next_++];
    }
    void pause(int ms) override {
        pauses_.push_back(ms);
        // Recorded first, so the hook finds its own pause last in recorded_pauses().
        if (at_pause_) at_pause_(ms);
    }
    void end() override {}
    void reading_key() override {
        if (before_read_) before_read_();
    }

    std::vector<int> keys_;
    std::size_t next_ = 0;
    std::vector<int> pauses_;
    std::function<void(int)> at_pause_;
    std::function<void()> before_read_;
};

TestBackend backend;
// The test's draws, which the console reaches through a plain function.
std::function<int(int)> draws;

int scripted_draw(int n) {
    return draws(n);
}

TestBackend& test_backend() {
    if (console_backend() != &backend) throw std::logic_error("the test console is not running");
    return backend;
}

}  // namespace

void start_test_console(std::vector<int> keys, std::function<int(int)> draw,
                        std::function<void()> before_read) {
    start_console(backend);
    backend.keys_ = std::move(keys);
    backend.next_ = 0;
    backend.pauses_.clear();
    backend.at_pause_ = nullptr;
    backend.before_read_ = std::move(before_read);
    draws = std::move(draw);
    // An empty draw is never installed, since calling an empty std::function throws.
    if (draws) set_draw_source(scripted_draw);
    seed_random(1);
}

void release_test_console() {
    // Swapping with a temporary gives the memory back; clear() would keep the capacity.
    std::vector<int>().swap(backend.keys_);
    std::vector<int>().swap(backend.pauses_);
    backend.next_ = 0;
    backend.at_pause_ = nullptr;
    backend.before_read_ = nullptr;
    draws = nullptr;
    set_draw_source(nullptr);
}

std::function<int(int)> scripted_draws(std::vector<int> draws) {
    // Copies of the returned function share this position, so a copy goes on where another
    // stopped.
    auto next = std::make_shared<std::size_t>(0);
    return [draws = std::move(draws), next](int n) {
        if (*next >= draws.size()) throw std::logic_error("scripted random draws ran out");
        int value = draws[(*next)++];
        // With n = 5, 0 to 4 pass and 5 throws.
        if (value < 0 || value >= n) {
            throw std::logic_error("scripted draw " + std::to_string(value) + " not below " +
                                   std::to_string(n));
        }
        return value;
    };
}

std::vector<int> keys_of(const std::string& s) {
    std::vector<int> keys;
    // Where char is signed, byte 0xE9 would otherwise become -23 instead of 233.
    for (char c : s) keys.push_back(static_cast<unsigned char>(c));
    return keys;
}

const std::vector<int>& recorded_pauses() {
    return test_backend().pauses_;
}

void on_test_pause(std::function<void(int)> at_pause) {
    test_backend().at_pause_ = std::move(at_pause);
}

std::size_t keys_left() {
    auto& test = test_backend();
    return test.keys_.size() - test.next_;
}

std::vector<std::string> screen_rows() {
    std::vector<std::string> rows;
    for (const auto& row : screen_model().cells) rows.emplace_back(row.begin(), row.end());
    return rows;
}
