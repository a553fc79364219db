// The console services over the screen model, and the game's random source.
#include "screen/console.h"

namespace {

ScreenModel model;
ConsoleBackend* backend = nullptr;
// The second read of a key without a character, waiting for the next read.
int pending_code = -1;
DrawSource draw_source = nullptr;

// The random source: xoshiro128**, four 32-bit words of state, 32-bit
// arithmetic only (DOS has no 64-bit division), seeded through splitmix32.
uint32_t generator[4] = {1, 2, 3, 4};

uint32_t rotate_left(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

uint32_t next_draw() {
    uint32_t* s = generator;
    const uint32_t result = rotate_left(s[1] * 5, 7) * 9;
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotate_left(s[3], 11);
    return result;
}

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

// The backend. A console used before it was started reads from no file.
ConsoleBackend& current() {
    if (backend == nullptr) run_error(ERR_FILE_NOT_OPEN);
    return *backend;
}

}  // namespace

void start_console(ConsoleBackend& b) {
    if (backend != nullptr && backend != &b) backend->end();
    backend = &b;
    blank_model();
    pending_code = -1;
    draw_source = nullptr;
}

void end_console() {
    if (backend) backend->end();
}

ConsoleBackend* console_backend() {
    return backend;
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
    write_text(decimal(n));
}

void write_line_end() {
    next_row();
}

char read_key() {
    current().reading_key();
    if (pending_code >= 0) {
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
        current().reading_key();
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
    seed_random(clock_seed());
}

void seed_random(uint32_t seed) {
    // splitmix32 spreads the seed over the four words, never all zero.
    for (uint32_t& word : generator) {
        uint32_t z = (seed += 0x9E3779B9u);
        z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
        z = (z ^ (z >> 13)) * 0xC2B2AE35u;
        word = z ^ (z >> 16);
    }
    if ((generator[0] | generator[1] | generator[2] | generator[3]) == 0) generator[0] = 1;
}

// Rejection keeps every value equally likely: of the 2^32 draws, the lowest
// 2^32 mod n are thrown away, so that what is left is a whole number of
// rounds of 0..n-1. That is fewer than one draw in three for any bound, and
// for the game's bounds (13 at most) at most 12 draws in 2^32.
int random_int(int n) {
    if (n < 1) run_error(ERR_RANGE_CHECK);
    if (draw_source != nullptr) return draw_source(n);
    const auto bound = static_cast<uint32_t>(n);
    const uint32_t rejected = (0u - bound) % bound;  // 2^32 mod n
    uint32_t draw = next_draw();
    while (draw < rejected) draw = next_draw();
    return static_cast<int>(draw % bound);
}

void set_draw_source(DrawSource source) {
    draw_source = source;
}
