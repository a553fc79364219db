// What the in-process game tests share: a working folder of each test's own,
// scripted keys and draws on the test console, the screen read back as rows,
// the ways a routine can end, and the account file as bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "accounts/account.h"
#include "outcome.h"
#include "screen/console.h"
#include "screen/runtime.h"
#include "shell/state.h"
#include "support/platform_files.h"
#include "support/test_console.h"

namespace game_test {

using Bytes = std::vector<unsigned char>;
using Screen = std::vector<std::string>;

// A text placed on the screen at (column, row); it must fit on its row.
struct Piece {
    int column;
    int row;
    std::string text;
};

// The whole screen holding these pieces and blanks everywhere else; later
// pieces cover earlier ones.
inline Screen screen_of(const std::vector<Piece>& pieces) {
    Screen rows(SCREEN_ROWS, std::string(SCREEN_COLUMNS, ' '));
    for (const auto& p : pieces) {
        EXPECT_LE(p.column - 1 + p.text.size(), static_cast<std::size_t>(SCREEN_COLUMNS))
            << "piece does not fit its row: " << p.text;
        rows[p.row - 1].replace(p.column - 1, p.text.size(), p.text);
    }
    return rows;
}

// Compares two screens row by row, naming the row that differs.
inline void expect_screen(const Screen& actual, const Screen& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        EXPECT_EQ(actual[r], expected[r]) << "row " << r + 1;
    }
}

// The betting screen with these two lines.
inline Screen bet_screen(const std::string& player_line, const std::string& computer_line) {
    return screen_of({{1, 1, player_line},
                      {1, 13, computer_line},
                      {50, 1, "x: EXIT TO SYSTEM"},
                      {50, 2, "8: ADD THE BET"},
                      {50, 3, "2: CUT DOWN THE BET"}});
}

inline std::string row(int r) {
    return screen_rows()[r - 1];
}

// A row's text without its trailing blanks.
inline std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The draws of a script: a card name deals that card, "#n" is the raw draw n
// (a stake or the computer's coin). Tokens are separated by blanks.
inline std::vector<int> draws_of(const std::string& script) {
    std::vector<int> draws;
    std::istringstream in(script);
    std::string token;
    while (in >> token) {
        if (token[0] == '#') {
            draws.push_back(std::stoi(token.substr(1)));
            continue;
        }
        int found = -1;
        for (int r = 1; r <= 13; ++r) {
            if (POINT[r] == token) found = r - 1;
        }
        EXPECT_GE(found, 0) << "no card named " << token;
        draws.push_back(found);
    }
    return draws;
}

// The account file of a new account (1000 each) whose first hand is staked
// 10 by the player and 30 by the computer: 990, 970, 10, 30.
inline const Bytes STAKED_10_30 = {0xDE, 0x03, 0xCA, 0x03, 0x0A, 0x00, 0x1E, 0x00};

inline std::optional<Bytes> file_bytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "could not write " << name;
}

// The names in the working folder, sorted.
inline std::vector<std::string> folder_names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each test runs in a fresh folder of its own, with the system's file calls
// and a game state that the test sets again for what it relies on.
class GameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A folder of a new name: creating it fails if the name is taken.
        std::random_device seed;
        std::mt19937_64 names(seed());
        std::error_code error;
        do {
            folder_ = std::filesystem::temp_directory_path() /
                      ("torvane-test-" + std::to_string(names()));
        } while (!std::filesystem::create_directory(folder_, error) && !error);
        ASSERT_FALSE(error) << "could not make a test folder: " << error.message();
        home_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        restore_system_file_calls();
        set_state("tester", 1000, 1000, 0, 0);
    }

    void TearDown() override {
        restore_system_file_calls();
        std::filesystem::current_path(home_);
        // A test may have taken away the write permission of its folder.
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(folder_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(folder_, ignored);
    }

    static void set_state(const std::string& account, int16_t total_player, int16_t total_computer,
                          int16_t bet_player, int16_t bet_computer) {
        ACCOUNT = account;
        SAVE_NAME = account + ".dat";
        TOTAL_PLAYER = total_player;
        TOTAL_COMPUTER = total_computer;
        BET_PLAYER = bet_player;
        BET_COMPUTER = bet_computer;
    }

    // Starts the test console on these keys (one per character) and this
    // script of draws; every bound asked of the random source is recorded.
    void start(const std::string& keys, const std::string& draws = "",
               std::function<void()> before_read = {}) {
        auto inner = scripted_draws(draws_of(draws));
        auto bounds = bounds_;
        bounds->clear();
        start_test_console(
            keys_of(keys),
            [inner, bounds](int n) {
                bounds->push_back(n);
                return inner(n);
            },
            std::move(before_read));
    }

    // The bounds the random source was asked for, in order.
    const std::vector<int>& bounds() const { return *bounds_; }

    std::filesystem::path folder_;
    std::filesystem::path home_;
    std::shared_ptr<std::vector<int>> bounds_ = std::make_shared<std::vector<int>>();
};

}  // namespace game_test
