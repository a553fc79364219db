// The account file and the account prompts: the bytes saved, what loads and
// what stops the run, the names taken and refused, and saves that fail
// without harm to the old file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "accounts/unix/file_calls.h"
#include "game_test_support.h"
#include "rules/game.h"
#include "shell/menu.h"

namespace {

using namespace game_test;

class AccountsTest : public GameTest {};

const std::string NEW_PROMPT = "Input account: (length<=8)(account <> x)";
const std::string LOAD_PROMPT = "Input account: ";
const std::string LOAD_HINT = "IF account=x then EXIT";

// The whole program on the test console: its exit status and what it wrote
// to standard output, split into lines.
int run_program(std::vector<std::string>& output) {
    testing::internal::CaptureStdout();
    int status = RUN_PROGRAM();
    std::istringstream in(testing::internal::GetCapturedStdout());
    output.clear();
    for (std::string line; std::getline(in, line);) output.push_back(line);
    return status;
}

mode_t mode_of(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(stat(name.c_str(), &info), 0) << name;
    return info.st_mode & 07777;
}

TEST_F(AccountsTest, ANewAccountSavesTheExampleBytesAndResumesWithoutItsStakes) {
    const mode_t old_mask = umask(027);
    std::vector<std::string> output;

    // Title, new game, the name, a raise, the hand begins, "x" in the hand.
    start(" 1alice\r84x", "#2 K 5");
    EXPECT_EQ(run_program(output), 0);
    EXPECT_TRUE(output.empty());
    EXPECT_EQ(file_bytes("alice.dat"), STAKED_10_30);
    EXPECT_EQ(folder_names(), std::vector<std::string>{"alice.dat"});
    EXPECT_EQ(mode_of("alice.dat"), 0640u);
    umask(old_mask);

    set_state("someone", 1, 2, 3, 4);
    Screen betting;
    start(" 2alice\rx", "#0", [&] { betting = screen_rows(); });
    EXPECT_EQ(run_program(output), 0);
    EXPECT_TRUE(output.empty());
    expect_screen(betting, bet_screen("alice: 990 BET: 0", "computer: 960 BET: 10"));
    EXPECT_EQ(file_bytes("alice.dat"), STAKED_10_30);
}

TEST_F(AccountsTest, ALoadedMatchPlayedToItsEndLeavesTheVerdictOnScreen) {
    write_file("acct.dat", {0xE8, 0x03, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00});  // 1000, 10
    std::vector<std::string> output;
    // The computer stakes its last 10 and busts; the menu does not come back.
    start(" 2acct\r8442 ", "#0 K 9 Q 8 #1 5");

    EXPECT_EQ(run_program(output), 0);

    EXPECT_TRUE(output.empty());
    EXPECT_EQ(keys_left(), 0u);
    expect_screen(screen_rows(), screen_of({{1, 1, "Perfact, I have no word to say!!!"}}));
    // 990, 0, 10, 10: saved as the last hand began.
    EXPECT_EQ(file_bytes("acct.dat"), (Bytes{0xDE, 0x03, 0x00, 0x00, 0x0A, 0x00, 0x0A, 0x00}));
}

TEST_F(AccountsTest, LoadedStakesAreDroppedNotPaidBack) {
    // 500, 400, stakes 30 and 20.
    write_file("acct.dat", {0xF4, 0x01, 0x90, 0x01, 0x1E, 0x00, 0x14, 0x00});
    Screen betting;
    start("acct\rx", "#3", [&] { betting = screen_rows(); });
    EXPECT_EQ(outcome_of(LOADGAME), "ended 0");
    expect_screen(betting, bet_screen("acct: 500 BET: 0", "computer: 360 BET: 40"));
    EXPECT_EQ(TOTAL_PLAYER, 500);
    EXPECT_EQ(TOTAL_COMPUTER, 360);
}

TEST_F(AccountsTest, EveryShortFileStopsTheLoad) {
    for (std::size_t size = 0; size < 8; ++size) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        const Bytes cut(STAKED_10_30.begin(), STAKED_10_30.begin() + static_cast<long>(size));
        write_file("short.dat", cut);
        set_state("before", 1, 2, 3, 4);
        std::vector<std::string> output;
        // Keys to spare: the stop must come from the file, not from the keys.
        start(" 2short\rxyz");

        EXPECT_EQ(run_program(output), STOP_STATUS);

        ASSERT_GE(output.size(), 2u);
        EXPECT_EQ(output[0].rfind("An unhandled exception occurred at 0x", 0), 0u) << output[0];
        EXPECT_EQ(output[1], "Read past end of file");
        EXPECT_EQ(keys_left(), 3u);
        EXPECT_EQ(file_bytes("short.dat"), cut);
        // The values read before the missing one are already stored.
        EXPECT_EQ(TOTAL_PLAYER, size >= 2 ? 990 : 1);
        EXPECT_EQ(TOTAL_COMPUTER, size >= 4 ? 970 : 2);
        EXPECT_EQ(BET_PLAYER, size >= 6 ? 10 : 3);
    }
}

TEST_F(AccountsTest, ALongerFileLoadsItsFirstEightBytesAndTheNextSaveCutsIt) {
    // 500, 400, 7, 9 and five bytes more.
    write_file("long.dat", {0xF4, 0x01, 0x90, 0x01, 0x07, 0x00, 0x09, 0x00, 1, 2, 3, 4, 5});
    start("long\r84x", "#0 K 5");
    EXPECT_EQ(outcome_of(LOADGAME), "ended 0");
    // 490, 390, 10, 10.
    EXPECT_EQ(file_bytes("long.dat"), (Bytes{0xEA, 0x01, 0x86, 0x01, 0x0A, 0x00, 0x0A, 0x00}));
    EXPECT_EQ(folder_names(), std::vector<std::string>{"long.dat"});
}

TEST_F(AccountsTest, NegativeValuesRoundTrip) {
    set_state("neg", -32768, -1, -20, 32767);
    start("");
    SAVE();
    EXPECT_EQ(file_bytes("neg.dat"), (Bytes{0x00, 0x80, 0xFF, 0xFF, 0xEC, 0xFF, 0xFF, 0x7F}));

    set_state("other", 0, 0, 0, 0);
    // The computer holds nothing to stake; "x" leaves at the first betting.
    // The stakes loaded are set again by the betting before anything uses
    // them: the totals are what a load shows.
    start("neg\rx");
    EXPECT_EQ(outcome_of(LOADGAME), "ended 0");
    EXPECT_EQ(TOTAL_PLAYER, -32768);
    EXPECT_EQ(TOTAL_COMPUTER, -1);
    EXPECT_EQ(SAVE_NAME, "neg.dat");
}

struct NewNameCase {
    const char* label;
    std::string typed;  // lines, each ended by Enter
    std::string account;
};

TEST_F(AccountsTest, NewAccountNames) {
    const std::vector<NewNameCase> cases = {
        {"an empty name is refused", "\rok\r", "ok"},
        {"9 characters are refused; X alone is taken", "abcdefghi\rX\r", "X"},
        {"x is refused; 8 characters are taken", "x\rabcdefgh\r", "abcdefgh"},
        {"names with '/' are refused; \"..\" stays in the folder", "a/b\r../up\r/\r..\r", ".."},
        {"blanks count as characters", "  \r", "  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        set_state("old", 5, 6, 7, 8);
        start(c.typed);

        EXPECT_EQ(outcome_of(NEWGAME_INIT), "returned");

        EXPECT_EQ(ACCOUNT, c.account);
        EXPECT_EQ(SAVE_NAME, c.account + ".dat");
        EXPECT_EQ(TOTAL_PLAYER, 1000);
        EXPECT_EQ(TOTAL_COMPUTER, 1000);
        EXPECT_EQ(BET_PLAYER, 0);
        EXPECT_EQ(BET_COMPUTER, 0);
        EXPECT_EQ(keys_left(), 0u);
        // Each refusal clears the screen and asks again at the top.
        expect_screen(screen_rows(), screen_of({{1, 1, NEW_PROMPT + c.account}}));
        EXPECT_TRUE(folder_names().empty());
    }
}

TEST_F(AccountsTest, UnknownNamesAskAgainAndXEndsEvenWithItsFile) {
    // The working folder is a subfolder, so that "../up" names a real file outside it.
    write_file("up.dat", STAKED_10_30);
    std::filesystem::create_directory("work");
    ASSERT_EQ(chdir("work"), 0);
    write_file("x.dat", STAKED_10_30);
    std::filesystem::create_directories("a");
    write_file("a/b.dat", STAKED_10_30);
    std::filesystem::create_directory("dir.dat");
    // A pipe is no account: opening it would wait forever.
    ASSERT_EQ(mkfifo("pipe.dat", 0600), 0);
    set_state("before", 1, 2, 3, 4);
    start("nobody\ra/b\r../up\r\rdir\rpipe\rx\r");

    EXPECT_EQ(outcome_of(LOADGAME), "ended 0");

    EXPECT_EQ(keys_left(), 0u);
    EXPECT_EQ(TOTAL_PLAYER, 1);
    EXPECT_EQ(TOTAL_COMPUTER, 2);
    expect_screen(screen_rows(), screen_of({{1, 1, LOAD_PROMPT + "x"}, {1, 2, LOAD_HINT}}));
}

TEST_F(AccountsTest, CapitalXIsLookedUpLikeAnyName) {
    write_file("x.dat", STAKED_10_30);
    write_file("X.dat", {0x64, 0x00, 0xC8, 0x00, 0x00, 0x00, 0x00, 0x00});  // 100, 200
    start("X\rx", "#1");
    EXPECT_EQ(outcome_of(LOADGAME), "ended 0");
    EXPECT_EQ(SAVE_NAME, "X.dat");
    EXPECT_EQ(TOTAL_PLAYER, 100);
    EXPECT_EQ(TOTAL_COMPUTER, 180);
}

TEST_F(AccountsTest, ALongNameAtTheLoadPromptUsesTheCutFileName) {
    const std::string name(254, 'n');
    const std::string file = name + ".";
    write_file(file, STAKED_10_30);
    start(name + "\r84x", "#0 K 5");

    EXPECT_EQ(outcome_of(LOADGAME), "ended 0");

    EXPECT_EQ(SAVE_NAME, file);
    // 980, 960, 10, 10, saved under the cut name with no temporary file left.
    EXPECT_EQ(file_bytes(file), (Bytes{0xD4, 0x03, 0xC0, 0x03, 0x0A, 0x00, 0x0A, 0x00}));
    EXPECT_EQ(folder_names(), std::vector<std::string>{file});
}

TEST_F(AccountsTest, ANewAccountLeavesAnOldFileAloneUntilItsFirstHand) {
    const Bytes old = {9, 9, 9, 9, 9, 9, 9, 9};
    write_file("old.dat", old);
    start("old\r88x", "#2");
    EXPECT_EQ(outcome_of(NEWGAME), "ended 0");
    EXPECT_EQ(file_bytes("old.dat"), old);

    start("old\r84x", "#2 K 5");
    EXPECT_EQ(outcome_of(NEWGAME), "ended 0");
    EXPECT_EQ(file_bytes("old.dat"), STAKED_10_30);
}

// The temporary name a save tries first, and what a test puts there first.
std::string first_try;
std::function<void(const std::string&)> plant;
int planting_openat(int dir, const char* path, int flags, mode_t mode) {
    if ((flags & O_EXCL) && first_try.empty()) {
        first_try = path;
        plant(path);
    }
    return SYSTEM_FILE_CALLS.openat(dir, path, flags, mode);
}

TEST_F(AccountsTest, AStaleTemporaryEntryOfAnyKindNeverStopsASave) {
    // Left by a game killed inside its save, under the very name this save tries.
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> kinds = {
        {"a file",
         [](const std::string& p) {
             write_file(p, {1, 2, 3});
         }},
        {"a folder",
         [](const std::string& p) {
             std::filesystem::create_directory(p);
         }},
        {"a link to a missing file",
         [](const std::string& p) {
             ASSERT_EQ(symlink("gone", p.c_str()), 0);
         }},
        {"a pipe",
         [](const std::string& p) {
             ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
         }},
    };
    for (const auto& [label, make] : kinds) {
        SCOPED_TRACE(label);
        for (const auto& name : folder_names()) std::filesystem::remove_all(name);
        write_file("acct.dat", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        ASSERT_EQ(chmod("acct.dat", 0600), 0);
        first_try.clear();
        plant = make;
        ACCOUNT_FILE_CALLS.openat = planting_openat;
        set_state("acct", 990, 970, 10, 30);
        start("");

        SAVE();

        ACCOUNT_FILE_CALLS = SYSTEM_FILE_CALLS;
        // The README's name: ".acct.dat." and six letters or digits.
        EXPECT_TRUE(std::regex_match(first_try, std::regex(R"(\.acct\.dat\.[A-Za-z0-9]{6})")))
            << first_try;
        EXPECT_EQ(file_bytes("acct.dat"), STAKED_10_30);
        EXPECT_EQ(mode_of("acct.dat"), 0600u);
        // The stale entry is not this game's to remove; the link still leads nowhere.
        EXPECT_EQ(folder_names(), (std::vector<std::string>{first_try, "acct.dat"}));
        EXPECT_FALSE(std::filesystem::exists("gone"));
    }
}

// --- Saves that fail ----------------------------------------------------------

int write_calls = 0;

struct FailedSaveCase {
    const char* label;
    std::function<void()> arrange;
    std::string outcome;
};

TEST_F(AccountsTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    const Bytes old = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<FailedSaveCase> cases = {
        {"the write fails",
         [] {
             ACCOUNT_FILE_CALLS.write = [](int, const void*, std::size_t) -> ssize_t {
                 errno = ENOSPC;
                 return -1;
             };
         },
         "stopped: Disk Full"},
        {"the write stops short",
         [] {
             ACCOUNT_FILE_CALLS.write = [](int fd, const void* data, std::size_t) -> ssize_t {
                 return write_calls++ == 0 ? ::write(fd, data, 3) : 0;
             };
         },
         "stopped: Disk Full"},
        {"setting the permissions fails",
         [] {
             ACCOUNT_FILE_CALLS.fchmod = [](int, mode_t) {
                 errno = EPERM;
                 return -1;
             };
         },
         "stopped: Access denied"},
        {"the flush fails",
         [] {
             ACCOUNT_FILE_CALLS.fsync = [](int) {
                 errno = EIO;
                 return -1;
             };
         },
         "stopped: Unknown Run-Time error : 005"},
        {"the rename fails",
         [] {
             ACCOUNT_FILE_CALLS.renameat = [](int, const char*, int, const char*) {
                 errno = EXDEV;
                 return -1;
             };
         },
         "stopped: Access denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ACCOUNT_FILE_CALLS = SYSTEM_FILE_CALLS;
        write_calls = 0;
        write_file("acct.dat", old);
        c.arrange();
        set_state("acct", 990, 970, 10, 30);
        start("");

        EXPECT_EQ(outcome_of(SAVE), c.outcome);

        ACCOUNT_FILE_CALLS = SYSTEM_FILE_CALLS;
        EXPECT_EQ(file_bytes("acct.dat"), old);
        EXPECT_EQ(folder_names(), std::vector<std::string>{"acct.dat"});
    }
}

// What the folder's owner puts in place of the save's temporary file just
// before its rename, as they may in a folder of theirs.
std::function<void(const char* temp)> swap_temp;

int swapping_renameat(int from_dir, const char* from, int to_dir, const char* to) {
    swap_temp(from);
    return ::renameat(from_dir, from, to_dir, to);
}

// Where another user may change the temporary file's name before its rename,
// whatever stands under the account's name after it is the file the save
// wrote or the save is refused; what they put there stays. So in a folder
// others may write (not sticky), and, as root, in a sticky one over a file
// of another user's, whose owner the temporary file takes before its rename:
// from then on the sticky bit lets that user rename it or remove it.
TEST_F(AccountsTest, ATemporaryFileSwappedOrRemovedBeforeItsRenameStopsTheSave) {
    struct Layout {
        const char* label;
        mode_t folder_mode;
        uid_t old_owner;  // of the account file as it stands
    };
    std::vector<Layout> layouts = {{"a folder others may write", 0777, geteuid()}};
    if (geteuid() == 0) {
        layouts.push_back({"a sticky folder, over another user's file", 01777, 65534});
    }
    const Bytes old = {1, 2, 3, 4, 5, 6, 7, 8}, theirs = {9, 9, 9, 9, 9, 9, 9, 9};
    struct Swap {
        const char* label;
        std::function<void(const char*)> make;  // their entry under the temporary name
        bool folder_at_name;                    // the account's name a folder of theirs
        std::vector<std::string> left;     // the folder's names afterwards ("T": the temporary one)
        std::function<bool()> name_holds;  // what the account's name then is
    };
    const auto old_file = [&] {
        return file_bytes("acct.dat") == old;
    };
    const std::vector<Swap> swaps = {
        {"removed", [](const char*) {}, false, {"acct.dat"}, old_file},
        {"a link",
         [&](const char* t) {
             write_file("their.dat", theirs);
             ASSERT_EQ(symlink("their.dat", t), 0);
         },
         false,
         {"acct.dat", "their.dat"},
         [&] {
             return std::filesystem::is_symlink("acct.dat") && file_bytes("their.dat") == theirs;
         }},
        {"a pipe",
         [](const char* t) { ASSERT_EQ(mkfifo(t, 0600), 0); },
         false,
         {"acct.dat"},
         [] {
             return std::filesystem::is_fifo("acct.dat");
         }},
        {"a folder",
         [](const char* t) { ASSERT_EQ(mkdir(t, 0700), 0); },
         false,
         {"T", "acct.dat"},
         old_file},
        {"another file",
         [&](const char* t) { write_file(t, theirs); },
         false,
         {"acct.dat"},
         [&] {
             return file_bytes("acct.dat") == theirs;
         }},
        {"another file, and a folder under the account's name",
         [&](const char* t) { write_file(t, theirs); },
         true,
         {"T", "acct.dat"},
         [] {
             return std::filesystem::is_directory("acct.dat");
         }},
    };
    for (const auto& [layout, folder_mode, old_owner] : layouts)
        for (const auto& c : swaps) {
            SCOPED_TRACE(std::string(layout) + ", " + c.label);
            ASSERT_EQ(chmod(".", folder_mode), 0);
            for (const auto& name : folder_names()) std::filesystem::remove_all(name);
            write_file("acct.dat", old);
            ASSERT_EQ(chown("acct.dat", old_owner, static_cast<gid_t>(-1)), 0);
            std::string temp;
            swap_temp = [&](const char* t) {
                temp = t;
                ASSERT_EQ(unlink(t), 0);
                c.make(t);
                if (c.folder_at_name) {
                    ASSERT_EQ(unlink("acct.dat"), 0);
                    ASSERT_EQ(mkdir("acct.dat", 0700), 0);
                }
            };
            ACCOUNT_FILE_CALLS.renameat = swapping_renameat;
            set_state("acct", 990, 970, 10, 30);
            start("");

            EXPECT_EQ(outcome_of(SAVE), "stopped: Access denied");

            ACCOUNT_FILE_CALLS = SYSTEM_FILE_CALLS;
            std::vector<std::string> left = c.left;
            for (auto& name : left) name = name == "T" ? temp : name;
            std::sort(left.begin(), left.end());
            EXPECT_EQ(folder_names(), left);
            EXPECT_TRUE(c.name_holds());
        }
}

TEST_F(AccountsTest, ADirectoryWhereTheAccountFileGoesStopsTheRun) {
    std::filesystem::create_directory("box.dat");
    write_file("box.dat/inside", {42});
    std::vector<std::string> output;
    start(" 1box\r84", "#2");

    EXPECT_EQ(run_program(output), STOP_STATUS);

    ASSERT_GE(output.size(), 2u);
    EXPECT_EQ(output[1], "Access denied");
    EXPECT_EQ(folder_names(), std::vector<std::string>{"box.dat"});
    EXPECT_EQ(file_bytes("box.dat/inside"), Bytes{42});
}

TEST_F(AccountsTest, APipeWhereTheAccountFileGoesStopsTheSaveAndStaysAPipe) {
    // Under the account's name, or where its link leads: a rename would put
    // a plain file in place of the pipe (or of a device, for root).
    for (const char* link : {"", "acct.dat"}) {
        SCOPED_TRACE(*link ? "through a link" : "under the account's name");
        for (const auto& name : folder_names()) std::filesystem::remove_all(name);
        const char* pipe = *link ? "pipe" : "acct.dat";
        ASSERT_EQ(mkfifo(pipe, 0600), 0);
        if (*link) {
            ASSERT_EQ(symlink(pipe, link), 0);
        }
        set_state("acct", 990, 970, 10, 30);
        start("");

        EXPECT_EQ(outcome_of(SAVE), "stopped: Access denied");

        struct stat info {};
        ASSERT_EQ(lstat(pipe, &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
        std::vector<std::string> names = {pipe};
        if (*link) names = {"acct.dat", "pipe"};
        EXPECT_EQ(folder_names(), names) << "a temporary file was left";
    }
}

// Binds a socket of the test's own at `path`; the socket stays there once closed.
void make_socket(const char* path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

// What a load of acct.dat gives: "found", "not found" or the stop.
std::string load_outcome() {
    AccountBytes bytes{};
    std::size_t got = 0;
    bool found = false;
    const std::string outcome =
        outcome_of([&] { found = read_account_file("acct.dat", bytes, got); });
    return outcome != "returned" ? outcome : found ? "found" : "not found";
}

TEST_F(AccountsTest, ASocketOrALinkLoopIsNoAccountFileAndStaysAsItIs) {
    // The save stops with "Access denied", the load finds no account, and
    // every entry stays as it was.
    const std::vector<std::pair<const char*, std::function<void()>>> layouts = {
        {"a socket under the account's name",
         [] {
             make_socket("acct.dat");
         }},
        {"a socket where the link leads",
         [] {
             make_socket("sock");
             ASSERT_EQ(symlink("sock", "acct.dat"), 0);
         }},
        {"a link to itself",
         [] {
             ASSERT_EQ(symlink("acct.dat", "acct.dat"), 0);
         }},
        {"two links to each other",
         [] {
             ASSERT_EQ(symlink("back", "acct.dat"), 0);
             ASSERT_EQ(symlink("acct.dat", "back"), 0);
         }},
    };
    for (const auto& [label, lay_out] : layouts) {
        SCOPED_TRACE(label);
        for (const auto& name : folder_names()) std::filesystem::remove_all(name);
        lay_out();
        const auto names = folder_names();
        struct stat before {};
        ASSERT_EQ(lstat("acct.dat", &before), 0);
        set_state("acct", 990, 970, 10, 30);
        start("");

        EXPECT_EQ(outcome_of(SAVE), "stopped: Access denied");
        EXPECT_EQ(load_outcome(), "not found");

        struct stat after {};
        ASSERT_EQ(lstat("acct.dat", &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(folder_names(), names) << "a temporary file was left";
    }
}

TEST_F(AccountsTest, ALinkThatLeadsNowhereIsNoAccountAndStaysAsItIs) {
    // A missing target, and a target with a part longer than a file name
    // may be: the load finds no account, the save creates nothing.
    const std::string too_long(300, 'n');
    const std::vector<std::pair<std::string, std::string>> targets = {
        {"none.dat", "stopped: File not found"},
        {too_long + "/acct.dat", "stopped: Invalid filename"},
        {too_long, "stopped: Invalid filename"},
    };
    for (const auto& [target, saved] : targets) {
        SCOPED_TRACE(target);
        for (const auto& name : folder_names()) std::filesystem::remove_all(name);
        ASSERT_EQ(symlink(target.c_str(), "acct.dat"), 0);
        set_state("acct", 990, 970, 10, 30);
        start("");

        EXPECT_EQ(load_outcome(), "not found");
        EXPECT_EQ(outcome_of(SAVE), saved);

        EXPECT_EQ(folder_names(), std::vector<std::string>{"acct.dat"});
        EXPECT_TRUE(std::filesystem::is_symlink("acct.dat"));
    }
}

TEST_F(AccountsTest, ThePlayersOwnChainOfLinksHoldsTheSaveAtItsEnd) {
    // acct.dat -> keep/next -> ../end/acct.dat, all in the player's own folders.
    std::filesystem::create_directory("keep");
    std::filesystem::create_directory("end");
    write_file("end/acct.dat", {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(symlink("../end/acct.dat", "keep/next"), 0);
    ASSERT_EQ(symlink("keep/next", "acct.dat"), 0);
    set_state("acct", 990, 970, 10, 30);
    start("");

    EXPECT_EQ(outcome_of(SAVE), "returned");

    EXPECT_EQ(file_bytes("end/acct.dat"), STAKED_10_30);
    EXPECT_TRUE(std::filesystem::is_symlink("acct.dat"));
    EXPECT_TRUE(std::filesystem::is_symlink("keep/next"));
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"acct.dat", "end", "keep"}));
    EXPECT_EQ(load_outcome(), "found");
}

// Another program's lease on the account file, as a file server takes one:
// an open asks it to let go, and waits a moment for it to. A read lease
// keeps out the save's open; a write lease the load's as well.
TEST_F(AccountsTest, ALeaseOnTheFileIsWaitedForAMomentThenTheSaveIsRefused) {
    struct Lease {
        const char* label;
        int kind;  // F_RDLCK or F_WRLCK
        bool let_go;
        const char* saved;   // the save's outcome
        const char* loaded;  // the load's, after it
    };
    const Lease leases[] = {
        {"a read lease given up", F_RDLCK, true, "returned", "found"},
        {"a read lease kept", F_RDLCK, false, "stopped: Access denied", "found"},
        {"a write lease kept", F_WRLCK, false, "stopped: Access denied", "stopped: Access denied"},
    };
    for (const auto& lease : leases) {
        SCOPED_TRACE(lease.label);
        write_file("acct.dat", {1, 2, 3, 4, 5, 6, 7, 8});
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        std::fflush(nullptr);
        const pid_t holder = fork();
        if (holder == 0) {
            // Told of the break by SIGIO, the holder gives the lease up or keeps it.
            static int fd = -1;
            signal(SIGIO, lease.let_go ? [](int) { fcntl(fd, F_SETLEASE, F_UNLCK); } : SIG_IGN);
            fd = open("acct.dat", O_RDONLY);
            const char ok = fd >= 0 && fcntl(fd, F_SETLEASE, lease.kind) == 0 ? 'y' : 'n';
            if (write(ready[1], &ok, 1) != 1) _exit(1);
            for (;;) pause();
        }
        char ok = 0;
        ASSERT_EQ(read(ready[0], &ok, 1), 1);
        close(ready[0]);
        close(ready[1]);
        set_state("acct", 990, 970, 10, 30);
        start("");

        const std::string saved = ok == 'y' ? outcome_of(SAVE) : "";
        const std::string loaded = ok == 'y' ? load_outcome() : "";

        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        if (ok != 'y') GTEST_SKIP() << "this file system takes no lease";
        EXPECT_EQ(saved, lease.saved);
        EXPECT_EQ(loaded, lease.loaded);
        EXPECT_EQ(file_bytes("acct.dat"),
                  lease.let_go ? STAKED_10_30 : Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(folder_names(), std::vector<std::string>{"acct.dat"});
    }
}

// Takes permissions away from `path`, then tries the operation they forbid
// on `probe`: false when it works all the same, as it does for root or with
// CAP_DAC_OVERRIDE, so that the failure cannot be made here.
bool deny(const char* path, mode_t mode, const char* probe, int probe_flags) {
    if (chmod(path, mode) != 0) return false;
    int fd = ::open(probe, probe_flags, 0600);
    if (fd < 0) return true;
    ::close(fd);
    if ((probe_flags & O_CREAT) != 0) ::unlink(probe);
    return false;
}

const char* const BYPASSED =
    "this process goes past file permissions (it runs as root or with CAP_DAC_OVERRIDE), "
    "so the failure cannot be made";

struct DeniedSaveCase {
    const char* label;
    const char* path;
    mode_t mode;
    const char* probe;
    int probe_flags;
};

TEST_F(AccountsTest, ASaveWithoutWritePermissionFailsAndLeavesTheFile) {
    const Bytes old = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<DeniedSaveCase> cases = {
        {"a folder that cannot be written", ".", 0555, "probe", O_WRONLY | O_CREAT | O_EXCL},
        {"an account file that may not be written", "acct.dat", 0444, "acct.dat", O_WRONLY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(chmod(".", 0755), 0);
        std::filesystem::remove("acct.dat");
        write_file("acct.dat", old);
        if (!deny(c.path, c.mode, c.probe, c.probe_flags)) GTEST_SKIP() << BYPASSED;
        set_state("acct", 990, 970, 10, 30);
        start("");

        EXPECT_EQ(outcome_of(SAVE), "stopped: Access denied");

        EXPECT_EQ(file_bytes("acct.dat"), old);
        EXPECT_EQ(folder_names(), std::vector<std::string>{"acct.dat"});
    }
}

TEST_F(AccountsTest, AnUnreadableFileStopsTheLoad) {
    write_file("acct.dat", STAKED_10_30);
    if (!deny("acct.dat", 0, "acct.dat", O_RDONLY)) GTEST_SKIP() << BYPASSED;
    start("acct\r");
    EXPECT_EQ(outcome_of(LOADGAME), "stopped: Access denied");
}

}  // namespace
