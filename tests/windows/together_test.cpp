// Several games on one account at once, each a process of its own saving
// the account file over and over, while the test reads it as often as it
// can: no game stops, and every read finds the 8 bytes of one whole save.
// The games are this program started again with GAME_FLAG, so the file
// holds the test's own main.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "screen/hosted/frames.h"
#include "windows/windows_test_support.h"

namespace {

using namespace windows_test;

const char* const GAME_FLAG = "--save-as-game";
const char* const ACCOUNT_FILE = "acct.dat";

// The bytes of save `n` of game `game`: both numbers and their complements,
// so that a file torn or mixed from two saves shows.
std::string save_bytes(unsigned game, unsigned n) {
    const uint16_t values[] = {static_cast<uint16_t>(game), static_cast<uint16_t>(n),
                               static_cast<uint16_t>(~game), static_cast<uint16_t>(~n)};
    std::string bytes;
    for (uint16_t v : values) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    }
    return bytes;
}

bool whole_save(const unsigned char* bytes, std::size_t got) {
    if (got != ACCOUNT_FILE_BYTES) return false;
    auto value = [&](int i) {
        return static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    };
    return value(2) == static_cast<uint16_t>(~value(0)) &&
           value(3) == static_cast<uint16_t>(~value(1));
}

// One game: waits for the start, then saves for `ms` milliseconds, reading
// the file back after each save. Prints its count of saves and ends with 0;
// with 1 after the run-time stop (its report printed) or a read of anything
// but a whole save.
int run_game(unsigned game, unsigned ms, const char* start) {
    HANDLE go = ::OpenEventA(SYNCHRONIZE, FALSE, start);
    if (go == nullptr || ::WaitForSingleObject(go, 30000) != WAIT_OBJECT_0) return 2;
    ::CloseHandle(go);
    const ULONGLONG end = ::GetTickCount64() + ms;
    unsigned saves = 0;
    try {
        while (::GetTickCount64() < end) {
            AccountBytes bytes;
            save_bytes(game, ++saves).copy(reinterpret_cast<char*>(bytes), sizeof bytes);
            write_account_file(ACCOUNT_FILE, bytes);
            std::size_t got = 0;
            if (!read_account_file(ACCOUNT_FILE, bytes, got) || !whole_save(bytes, got)) {
                std::printf("game %u read %zu bytes of no whole save\n", game, got);
                return 1;
            }
        }
    } catch (const RunTimeStop& stop) {
        std::printf("game %u stopped after %u saves:\n%s", game, saves, stop_report(stop).c_str());
        return 1;
    }
    std::printf("saves %u\n", saves);
    return 0;
}

// A game started as a process of its own, its standard output in a pipe.
struct Game {
    PROCESS_INFORMATION process{};
    HANDLE output = nullptr;

    std::string finish() {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        std::string text;
        char buffer[512];
        DWORD n = 0;
        while (::ReadFile(output, buffer, sizeof buffer, &n, nullptr) && n > 0)
            text.append(buffer, n);
        ::CloseHandle(output);
        return text;
    }
    DWORD status() const {
        DWORD status = 99;
        ::GetExitCodeProcess(process.hProcess, &status);
        return status;
    }
    ~Game() {
        if (process.hProcess) {
            ::TerminateProcess(process.hProcess, 98);  // only if still running
            ::CloseHandle(process.hProcess);
            ::CloseHandle(process.hThread);
        }
    }
};

bool start_game(Game& game, unsigned number, unsigned ms, const std::string& start) {
    wchar_t self[MAX_PATH];
    if (::GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return false;
    std::wstring command = L"\"" + std::wstring(self) + L"\" " + latin1(GAME_FLAG) + L" " +
                           std::to_wstring(number) + L" " + std::to_wstring(ms) + L" " +
                           latin1(start);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE write_end = nullptr;
    if (!::CreatePipe(&game.output, &write_end, &inherit, 0)) return false;
    ::SetHandleInformation(game.output, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW info{};
    info.cb = sizeof info;
    info.dwFlags = STARTF_USESTDHANDLES;
    info.hStdOutput = write_end;
    info.hStdError = write_end;
    info.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    const BOOL started = ::CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          nullptr, &info, &game.process);
    ::CloseHandle(write_end);
    return started;
}

class WindowsTogetherTest : public FolderTest {};

TEST_F(WindowsTogetherTest, FourGamesSavingOneAccountForSecondsNeverStopEachOther) {
    constexpr unsigned GAMES = 4;
    constexpr unsigned MS = 3000;
    const std::string start = "torvane-together-" + std::to_string(::GetCurrentProcessId());
    HANDLE go = ::CreateEventA(nullptr, TRUE, FALSE, start.c_str());
    ASSERT_NE(go, nullptr);
    std::vector<Game> games(GAMES);
    for (unsigned i = 0; i < GAMES; ++i) ASSERT_TRUE(start_game(games[i], i + 1, MS, start)) << i;
    ::SetEvent(go);

    // Reads the file while the games run: once there, it is always a whole save.
    unsigned reads = 0;
    std::string torn;
    auto running = [&] {
        for (const auto& g : games) {
            if (::WaitForSingleObject(g.process.hProcess, 0) == WAIT_TIMEOUT) return true;
        }
        return false;
    };
    while (running() && torn.empty()) {
        AccountBytes bytes{};
        std::size_t got = 0;
        bool found = false;
        const std::string outcome =
            outcome_of([&] { found = read_account_file(ACCOUNT_FILE, bytes, got); });
        if (outcome != "returned") torn = outcome;
        if (found && !whole_save(bytes, got))
            torn = std::to_string(got) + " bytes of no whole save";
        reads += found;
    }
    ::CloseHandle(go);
    EXPECT_EQ(torn, "") << "after " << reads << " reads";
    EXPECT_GT(reads, 0u);
    for (unsigned i = 0; i < GAMES; ++i) {
        const std::string output = games[i].finish();
        EXPECT_EQ(games[i].status(), 0u) << "game " << i + 1 << ": " << output;
        EXPECT_EQ(output.rfind("saves ", 0), 0u) << output;
        std::printf("[ note     ] game %u: %s", i + 1, output.c_str());
    }
    std::printf("[ note     ] %u reads, all whole\n", reads);
    EXPECT_EQ(folder_names(), std::vector<std::string>{ACCOUNT_FILE});
    EXPECT_EQ(file_bytes(ACCOUNT_FILE).size(), ACCOUNT_FILE_BYTES);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == GAME_FLAG) {
        return run_game(std::stoul(argv[2]), std::stoul(argv[3]), argv[4]);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
