// The console services over the screen model, and the test backend that
// drives them from scripts.
#include "screen/console.h"

#include <chrono>
#include <random>
#include <stdexcept>
#include <utility>

namespace {

ScreenModel model;
std::unique_ptr<ConsoleBackend> backend;
// The second read of a key without a character, waiting for the next read.
int pending_code = -1;
std::mt19937 generator;
std::function<int(int)> draw_source;
// The test hook's callback, run before every key read (the second code of a
// key without a character included); empty on a terminal.
std::function<void()> before_read_hook;

void blank_model() {
    for (auto& row : model.cells) row.fill(' ');
    model.column = 1;
    model.row = 1;
}

void scroll_up() {
    for (int r = 0; r + 1 < SCREEN_ROWS; ++r) model.cells[r] = model.cells[r + 1];
    model.cells[SCREEN_ROWS - 1].fill(' ');
}

void next_row() {
    model.column = 1;
    if (model.row == SCREEN_ROWS) {
        scroll_up();
    } else {
        ++model.row;
    }
}

void put(char c) {
    model.cells[model.row - 1][model.column - 1] = c;
    if (model.column == SCREEN_COLUMNS) {
        next_row();
    } else {
        ++model.column;
    }
}

// Moves the cursor back one cell for Backspace, across a row boundary if need be.
void step_back() {
    if (model.column > 1) {
        --model.column;
    } else if (model.row > 1) {
        --model.row;
        model.column = SCREEN_COLUMNS;
    }
}

ConsoleBackend& current() {
    if (!backend) throw std::logic_error("console used before it was started");
    return *backend;
}

class TestBackend : public ConsoleBackend {
  public:
    explicit TestBackend(std::vector<int> keys) : keys_(std::move(keys)) {}
    int next_key() override {
        if (before_read_hook) before_read_hook();
        if (next_ >= keys_.size()) run_error(ERR_READ_PAST_END);
        return keys_[next_++];
    }
    void pause(int ms) override {
        pauses_.push_back(ms);
        if (at_pause_) at_pause_(ms);
    }
    void end() override {}

    std::vector<int> keys_;
    std::size_t next_ = 0;
    std::vector<int> pauses_;
    std::function<void(int)> at_pause_;
};

TestBackend& test_backend() {
    auto* test = dynamic_cast<TestBackend*>(backend.get());
    if (test == nullptr) throw std::logic_error("the test console is not running");
    return *test;
}

}  // namespace

void start_console(std::unique_ptr<ConsoleBackend> b) {
    if (backend) backend->end();
    backend = std::move(b);
    blank_model();
    pending_code = -1;
    draw_source = nullptr;
    before_read_hook = nullptr;
}

void end_console() {
    if (backend) backend->end();
}

const ScreenModel& screen_model() {
    return model;
}

int last_used_row() {
    for (int r = SCREEN_ROWS; r > 0; --r) {
        for (char c : model.cells[r - 1]) {
            if (c != ' ') return r;
        }
    }
    return 0;
}

void clear_screen() {
    blank_model();
}

void goto_xy(int column, int row) {
    if (column < 1 || column > SCREEN_COLUMNS || row < 1 || row > SCREEN_ROWS) return;
    model.column = column;
    model.row = row;
}

void write_text(const Text& s) {
    for (char c : s) put(c);
}

void write_char(char c) {
    put(c);
}

void write_number(int16_t n) {
    write_text(std::to_string(n));
}

void write_line_end() {
    next_row();
}

char read_key() {
    if (pending_code >= 0) {
        if (before_read_hook) before_read_hook();
        char code = static_cast<char>(pending_code);
        pending_code = -1;
        return code;
    }
    int event = current().next_key();
    if (event >= EXTENDED_KEY) {
        pending_code = event - EXTENDED_KEY;
        return '\0';
    }
    return static_cast<char>(event);
}

Text read_line() {
    constexpr std::size_t LINE_LIMIT = 254;
    Text line;
    // A second code left over from a key without a character belongs to that
    // key: it is dropped like the key itself.
    pending_code = -1;
    for (;;) {
        int event = current().next_key();
        if (event >= EXTENDED_KEY || event == 0) continue;
        if (event == '\r' || event == '\n') break;
        if (event == '\b') {
            if (!line.empty()) {
                line.pop_back();
                step_back();
                model.cells[model.row - 1][model.column - 1] = ' ';
            }
            continue;
        }
        if (line.size() >= LINE_LIMIT) continue;
        line.push_back(static_cast<char>(event));
        put(static_cast<char>(event));
    }
    next_row();
    return line;
}

void pause_ms(int ms) {
    current().pause(ms);
}

void seed_random() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    generator.seed(static_cast<std::mt19937::result_type>(
        std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
}

int random_int(int n) {
    if (n < 1) throw std::logic_error("random bound below 1");
    if (draw_source) return draw_source(n);
    return std::uniform_int_distribution<int>(0, n - 1)(generator);
}

void end_program() {
    throw ProgramEnd{0};
}

void start_test_console(std::vector<int> keys, std::function<int(int)> draw,
                        std::function<void()> before_read) {
    start_console(std::make_unique<TestBackend>(std::move(keys)));
    draw_source = std::move(draw);
    before_read_hook = std::move(before_read);
    generator.seed(1);
}

std::function<int(int)> scripted_draws(std::vector<int> draws) {
    auto next = std::make_shared<std::size_t>(0);
    return [draws = std::move(draws), next](int n) {
        if (*next >= draws.size()) throw std::logic_error("scripted random draws ran out");
        int value = draws[(*next)++];
        if (value < 0 || value >= n) {
            throw std::logic_error("scripted draw " + std::to_string(value) + " not below " +
                                   std::to_string(n));
        }
        return value;
    };
}

std::vector<int> keys_of(const std::string& s) {
    std::vector<int> keys;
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
    for (const auto& row : model.cells) rows.emplace_back(row.begin(), row.end());
    return rows;
}
