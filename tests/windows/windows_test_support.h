// What the Windows account file tests share: a working folder of each
// test's own with the system's file calls, the ways a routine can end, and
// files and folder listings as bytes (names in Latin-1, as the game has them).
// Free of <windows.h>, whose POINT would meet the game state's.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "outcome.h"

namespace windows_test {

using game_test::outcome_of;

// A name's bytes as wide characters, each byte the character of its value.
inline std::wstring latin1(const std::string& bytes) {
    std::wstring w;
    for (unsigned char c : bytes) w += static_cast<wchar_t>(c);
    return w;
}

// The whole file, or "missing".
inline std::string file_bytes(const std::string& name) {
    std::ifstream in(std::filesystem::path(latin1(name)), std::ios::binary);
    if (!in) return "missing";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream out(std::filesystem::path(latin1(name)), std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << "could not write " << name;
}

// The names in the working folder, sorted; a character past U+00FF shows as '?'.
inline std::vector<std::string> folder_names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        std::string name;
        for (wchar_t c : entry.path().filename().wstring()) {
            name += c <= 0xFF ? static_cast<char>(c) : '?';
        }
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each test runs in a fresh folder of its own with the system's file calls.
class FolderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path folder_;
    std::filesystem::path home_;
};

}  // namespace windows_test
