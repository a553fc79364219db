// Fuzz target: one input is one whole run of the program, from the title to
// its end, on the test console. The input's first two bytes (little-endian)
// give how many key bytes follow; the rest are the random draws. At every key
// read the game's invariants are checked against the screen and the game
// state, and the files of the run's working folder after every file call of
// the game and at every new hand; a broken one traps.
//
// Built twice: torvane_fuzz keeps the working folder in memory behind the
// save's file-call seam, torvane_fuzz_disk (TORVANE_FUZZ_DISK) runs every
// input in a real folder, so that the save's real system calls are fuzzed too.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/account.h"
#include "accounts/unix/file_calls.h"
#include "screen/console.h"
#include "shell/menu.h"
#include "shell/state.h"
#include "support/test_console.h"
#ifndef TORVANE_FUZZ_DISK
#include "support/memory_files.h"
#endif

// The table screen's hand rows, drawn once by every settlement and never
// otherwise. The fuzz build links the game with --wrap on this routine, so
// every call comes here first and is counted.
#define REAL_PRINT_CARDS __real__Z11PRINT_CARDS4TextS_
#define WRAP_PRINT_CARDS __wrap__Z11PRINT_CARDS4TextS_
extern "C" void REAL_PRINT_CARDS(Text player, Text computer);

namespace {

int settlements = 0;

std::string encode(const std::vector<int>& values, std::size_t bytes) {
    std::string s;
    for (int v : values) {
        auto u = static_cast<uint16_t>(v);
        s.push_back(static_cast<char>(u & 0xFF));
        s.push_back(static_cast<char>(u >> 8));
    }
    s.resize(bytes);
    return s;
}

int16_t value_at(const std::string& bytes, int i) {
    return static_cast<int16_t>(
        static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                              static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
}

// An entry the run's working folder holds before every run, so that loading
// has something to find: account files ordinary, short, long, negative, broke
// and at the top of the range, a folder under an account's name, an account
// file that is a symbolic link into a folder of the run folder, a chain of
// two links, one with a second hard link, a link of another user's, a chain
// through another's link and a link through another's folder link in the
// middle of the way, and a link to another user's file.
//
// With the files in memory the run folder is also a sticky folder that
// everyone may write, as /tmp, owned by root: no link there is followed,
// the player's own neither ("Access denied" at the save, "not found" at the
// load), a file of two names loads as no account, and the save gives it a
// file of its own under the name it was saved by.
enum class Kind { file, folder, link };
struct Fixture {
    const char* name;  // its path in the run folder
    Kind kind;
    std::string bytes;              // a file's: 16-bit values, little-endian, cut to the file's
                                    // length; a link's: its target
    const char* same_as = nullptr;  // a second hard link of this earlier file
    bool others = false;            // another user's (uid 65534) where the files are in memory
};
#ifdef TORVANE_FUZZ_DISK
constexpr bool SHARED_FOLDER = false;
#else
constexpr bool SHARED_FOLDER = true;
#endif
const std::vector<Fixture> FIXTURES = {
    {"a.dat", Kind::file, encode({500, 700, 20, 30}, 8)},
    {"s.dat", Kind::file, encode({990, 970, 10}, 5)},
    {"l.dat", Kind::file, encode({1000, 40, 0, 0, 7, 7}, 12)},
    {"n.dat", Kind::file, encode({-30, 5, -7, 99}, 8)},
    {"z.dat", Kind::file, encode({20, 0, 0, 0}, 8)},
    {"m.dat", Kind::file, encode({32760, 32767, 0, 0}, 8)},
    {"d.dat", Kind::folder, {}},
    {"keep", Kind::folder, {}},
    {"keep/k.dat", Kind::file, encode({300, 900, 0, 0}, 8)},
    {"k.dat", Kind::link, "keep/k.dat"},
    {"h.dat", Kind::file, encode({600, 400, 0, 0}, 8)},
    {"h2.dat", Kind::file, encode({600, 400, 0, 0}, 8), "h.dat"},
    {"o.dat", Kind::link, "keep/k.dat", nullptr, true},
    {"keep/next", Kind::link, "k.dat"},
    {"c.dat", Kind::link, "keep/next"},
    {"hop", Kind::link, "keep/k.dat", nullptr, true},
    {"x.dat", Kind::link, "hop"},
    {"nd", Kind::link, "keep", nullptr, true},
    {"y.dat", Kind::link, "nd/k.dat"},
    {"tf", Kind::file, encode({400, 600, 0, 0}, 8), nullptr, true},
    {"t.dat", Kind::link, "tf"},
};

// The fixture of that path, or -1.
int fixture_index(const std::string& name) {
    for (std::size_t i = 0; i < FIXTURES.size(); ++i) {
        if (name == FIXTURES[i].name) return static_cast<int>(i);
    }
    return -1;
}

// For each fixture, the fixture whose file it leads to (itself, where its
// links lead, the first name of a hard link), how many names that file has,
// and whether the way there goes through another user's link; worked out
// once, since the checks ask at every file call.
std::vector<int> file_of;
std::vector<nlink_t> names_of;
std::vector<bool> through_others;

// The fixture that `path` leads to through the links of its every part, each
// target counted from its link's folder; `others` is set where one of them,
// or the entry they lead to, is another user's.
int follow_fixture(const std::string& path, bool& others) {
    std::string done, rest = path;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string part = rest.substr(0, slash);
        rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        const std::string at = done.empty() ? part : done + "/" + part;
        const int i = fixture_index(at);
        if (i >= 0 && FIXTURES[i].kind == Kind::link) {
            others = others || FIXTURES[i].others;
            rest = FIXTURES[i].bytes + (rest.empty() ? "" : "/" + rest);
            continue;
        }
        done = at;
    }
    const int end = fixture_index(done);
    others = others || (done != path && end >= 0 && FIXTURES[end].others);
    return end;
}

void relate_fixtures() {
    for (std::size_t i = 0; i < FIXTURES.size(); ++i) {
        bool others = false;
        int at = follow_fixture(FIXTURES[i].name, others);
        if (FIXTURES[at].same_as != nullptr) at = fixture_index(FIXTURES[at].same_as);
        file_of.push_back(at);
        through_others.push_back(others);
    }
    for (std::size_t i = 0; i < FIXTURES.size(); ++i) {
        nlink_t names = 0;
        for (std::size_t j = 0; j < FIXTURES.size(); ++j) {
            names += FIXTURES[j].kind == Kind::file && file_of[j] == file_of[i] ? 1 : 0;
        }
        names_of.push_back(names);
    }
}

std::string root_dir;  // made once per process; holds the run folder and the report
std::string run_dir;   // the working directory of every run
int home_dir = -1;     // where the process started; every run goes back there
int report_fd = -1;    // standard output of the runs: the run-time stop's report

// --- Real files --------------------------------------------------------------

std::vector<std::string> real_entries(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            names.emplace_back(e->d_name);
        }
    }
    closedir(d);
    return names;
}

void remove_tree(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        for (const auto& name : real_entries(path)) remove_tree(path + "/" + name);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

[[noreturn]] void broken(const char* what, int line) {
    std::fprintf(stderr, "\ninvariant broken (whole_run_fuzz.cpp:%d): %s\n", line, what);
    std::fprintf(stderr, "state: player %d+%d computer %d+%d account '%s' file '%s'\n",
                 TOTAL_PLAYER, BET_PLAYER, TOTAL_COMPUTER, BET_COMPUTER, ACCOUNT.c_str(),
                 SAVE_NAME.c_str());
    for (const auto& row : screen_rows()) std::fprintf(stderr, "|%s|\n", row.c_str());
    if (home_dir >= 0 && fchdir(home_dir) != 0) std::abort();
    remove_tree(root_dir);
    __builtin_trap();
}
#define CHECK(cond, what)                    \
    do {                                     \
        if (!(cond)) broken(what, __LINE__); \
    } while (0)

// --- The working folder ------------------------------------------------------

// One entry of the working folder as the checks see it.
struct Seen {
    std::string name;    // its path in the run folder
    bool directory;      // the entry itself is a folder
    bool symlink;        // the entry itself is a symbolic link
    std::string target;  // a link's target
    bool regular;        // the name leads to a plain file
    std::string bytes;   // a plain file's contents
    ino_t file = 0;      // the plain file the entry itself is, and its number of names
    nlink_t links = 0;
};

// File calls of the game so far: the folder changes only through them.
long file_calls = 0;
AccountFileCalls counted_calls;  // the calls the counting shims below pass on to

template <auto Member>
struct Counted;
template <typename R, typename... A, R (*AccountFileCalls::*Member)(A...)>
struct Counted<Member> {
    static R call(A... args) {
        ++file_calls;
        return (counted_calls.*Member)(args...);
    }
};

// Every entry of the seam goes through a counting shim; a new entry breaks
// the build here until it is counted too.
static_assert(sizeof(AccountFileCalls) == 15 * sizeof(void*), "count every file call");
void route_counted_calls(const AccountFileCalls& calls) {
    counted_calls = calls;
    using C = AccountFileCalls;
    ACCOUNT_FILE_CALLS = {
        Counted<&C::openat>::call,   Counted<&C::read>::call,      Counted<&C::write>::call,
        Counted<&C::pwrite>::call,   Counted<&C::ftruncate>::call, Counted<&C::fsync>::call,
        Counted<&C::fchmod>::call,   Counted<&C::fchown>::call,    Counted<&C::close>::call,
        Counted<&C::fstat>::call,    Counted<&C::fstatat>::call,   Counted<&C::readlinkat>::call,
        Counted<&C::renameat>::call, Counted<&C::unlinkat>::call,  Counted<&C::geteuid>::call,
    };
}

#ifdef TORVANE_FUZZ_DISK

// The run folder on the disk: the game's real system calls.

std::string read_real_file(const std::string& path) {
    std::string s;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return s;
    char buffer[256];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) s.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return s;
}

void write_real_file(const std::string& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        std::perror(path.c_str());
        std::abort();
    }
    close(fd);
}

void set_up_folder() {
    route_counted_calls(SYSTEM_FILE_CALLS);
}

// Empties the run folder and lays out the fixtures; runs in the run folder.
void lay_out_folder() {
    for (const auto& name : real_entries(run_dir)) remove_tree(run_dir + "/" + name);
    for (const auto& f : FIXTURES) {
        bool made = f.kind == Kind::folder ? mkdir(f.name, 0755) == 0
                    : f.kind == Kind::link ? symlink(f.bytes.c_str(), f.name) == 0
                    : f.same_as != nullptr ? link(f.same_as, f.name) == 0
                                           : (write_real_file(f.name, f.bytes), true);
        if (!made) {
            std::perror(f.name);
            std::abort();
        }
    }
}

// The entries of the run folder and of the fixture folders in it.
std::vector<Seen> folder_entries() {
    std::vector<Seen> seen;
    std::vector<std::string> names = real_entries(run_dir);
    for (const auto& f : FIXTURES) {
        if (f.kind != Kind::folder) continue;
        for (const auto& name : real_entries(run_dir + "/" + f.name)) {
            names.push_back(std::string(f.name) + "/" + name);
        }
    }
    for (auto& name : names) {
        struct stat own {
        }, target{};
        CHECK(lstat(name.c_str(), &own) == 0, "an entry vanished while it was listed");
        std::string to;
        if (S_ISLNK(own.st_mode)) {
            char buffer[4096];
            ssize_t n = readlink(name.c_str(), buffer, sizeof buffer);
            CHECK(n >= 0, "a link could not be read");
            to.assign(buffer, static_cast<std::size_t>(n));
        }
        bool regular = stat(name.c_str(), &target) == 0 && S_ISREG(target.st_mode);
        std::string bytes = regular ? read_real_file(name) : std::string();
        bool plain = S_ISREG(own.st_mode);
        seen.push_back({std::move(name), S_ISDIR(own.st_mode), S_ISLNK(own.st_mode), std::move(to),
                        regular, std::move(bytes), plain ? own.st_ino : 0,
                        plain ? own.st_nlink : 0});
    }
    return seen;
}

std::string folder_file(const std::string& name) {
    return read_real_file(name);
}

// Nothing was written beside the run folder (the report is the one file).
void check_outside() {
    CHECK(real_entries(root_dir).size() == 2,
          "something was written outside the working directory");
}

#else

// The working folder in memory, behind the file-call seam; the run folder on
// the disk stays empty.

std::vector<memory_files::Entry> memory_layout;
constexpr uid_t OTHER_USER = 65534;

void set_up_folder() {
    memory_layout.push_back({".", memory_files::Kind::folder, "", 01777, 0, 0});
    for (const auto& f : FIXTURES) {
        memory_files::Entry e{f.name};
        if (f.others) e.owner = e.group = OTHER_USER;
        e.kind = f.kind == Kind::folder ? memory_files::Kind::folder
                 : f.kind == Kind::link ? memory_files::Kind::link
                                        : memory_files::Kind::file;
        e.bytes = f.bytes;
        if (f.same_as != nullptr) e.same_as = f.same_as;
        memory_layout.push_back(std::move(e));
    }
}

void lay_out_folder() {
    memory_files::reset(memory_layout);
    route_counted_calls(memory_files::CALLS);
}

// The entries of the run folder and of the fixture folders in it.
std::vector<Seen> folder_entries() {
    static std::vector<memory_files::Listed> listed;
    std::vector<Seen> seen;
    auto add = [&](const std::string& folder) {
        memory_files::list(listed, folder);
        for (const auto& e : listed) {
            std::string name =
                folder == "." ? std::string(e.name) : folder + "/" + std::string(e.name);
            std::optional<std::string> file;  // through a link, as the disk's stat goes
            const bool symlink = e.kind == memory_files::Kind::link,
                       plain = e.kind == memory_files::Kind::file;
            ino_t number = 0;
            if (plain) {
                file.emplace(e.bytes);
                // Which file it is, asked only where two names may share one.
                if (e.links > 1) {
                    struct stat own {};
                    CHECK(memory_files::stat_at(name, &own, false) == 0,
                          "an entry vanished while it was listed");
                    number = own.st_ino;
                }
            } else if (symlink) {
                file = memory_files::file_at(name);
            }
            bool regular = file.has_value();
            seen.push_back({std::move(name), e.kind == memory_files::Kind::folder, symlink,
                            symlink ? std::string(e.bytes) : std::string(), regular,
                            regular ? std::move(*file) : std::string(), number,
                            plain ? e.links : 0});
        }
    };
    add(".");
    for (const auto& f : FIXTURES) {
        if (f.kind == Kind::folder) add(f.name);
    }
    return seen;
}

std::string folder_file(const std::string& name) {
    return memory_files::file_at(name).value_or(std::string());
}

// Nothing reached the disk: the run folder is empty, the report the one file
// beside it.
void check_outside() {
    CHECK(real_entries(run_dir).empty() && real_entries(root_dir).size() == 2,
          "something was written to the disk");
}

#endif

// --- The checks --------------------------------------------------------------

enum class Phase { other, bet, hand };

// What the run has shown so far, as the checks at each key read need it.
struct Watch {
    Phase last = Phase::other;
    enum { none, new_account, load_account } prompt = none;
    int ref_player = 0, ref_computer = 0;  // money each side held when the pass began
    int16_t bet_state[4] = {};             // the game state at the last betting key
    bool hand_begun = false;               // some hand has begun: the file must hold `saved`
    std::string saved;                     // the state from the start of the last hand begun
    std::string saved_name;
    int start_player = 0, start_computer = 0;  // money at the start of the current hand
    int end_player = 0, end_computer = 0;      // money at the last key of the current hand
    bool hand_closed = false;                  // "Press any key to continue..." was shown
    long draws_since_key = 0;
    int hands = 0;
    long checked_calls = -1;  // file_calls when the folder was last checked; -1: check
    int split = -1;           // a file of two names that a save in the shared folder split
};
Watch watch;

// Whether fixture `i` is a name of the file that a save split: each of its
// names is a file of its own since.
bool split_off(int i) {
    return watch.split >= 0 && FIXTURES[i].kind == Kind::file && file_of[i] == watch.split;
}
int file_now(int i) {
    return split_off(i) ? i : file_of[i];
}
nlink_t names_now(int i) {
    return split_off(i) ? 1 : names_of[i];
}

// The screen model's rows, read in place.
using Rows = std::string_view[SCREEN_ROWS];

void read_rows(Rows& rows) {
    const ScreenModel& model = screen_model();
    for (int r = 0; r < SCREEN_ROWS; ++r) rows[r] = {model.cells[r].data(), SCREEN_COLUMNS};
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

Phase phase_of(const Rows& rows) {
    // A typed name echoes over rows 1 to 4 at most; row 13 tells the table screen.
    bool table =
        starts_with(rows[12], "computer: ") && rows[0].substr(49, 17) == "x: EXIT TO SYSTEM";
    if (table && rows[1].substr(49, 14) == "8: ADD THE BET") return Phase::bet;
    if (table && rows[1].substr(49, 12) == "4: CALL CARD") return Phase::hand;
    return Phase::other;
}

// The account file holds the state from the start of the last hand begun, and
// so does every other name of the file it leads to; every entry is as it was
// laid out (a link with the same target, a file with the same names, one file
// under them all), but for those bytes; nothing else is there.
void check_files() {
    const std::vector<Seen> listed = folder_entries();
    const int saved = watch.hand_begun ? fixture_index(watch.saved_name) : -1;
    for (const auto& entry : listed) {
        const int i = fixture_index(entry.name);
        const bool holds_save =
            watch.hand_begun && (i >= 0 ? saved >= 0 && file_now(i) == file_now(saved)
                                        : saved < 0 && entry.name == watch.saved_name);
        CHECK(i >= 0 || holds_save, "a file appeared that the game should not have left");
        if (holds_save) {
            CHECK(entry.regular, "account file not a file");
            CHECK(entry.bytes.size() == 8, "account file not exactly 8 bytes");
            CHECK(entry.bytes == watch.saved, "account file does not hold the last hand's start");
        }
        if (i < 0) continue;
        const Fixture& fixture = FIXTURES[i];
        CHECK(entry.directory == (fixture.kind == Kind::folder) &&
                  entry.symlink == (fixture.kind == Kind::link),
              "fixture changed its type");
        if (fixture.kind == Kind::link) {
            CHECK(entry.target == fixture.bytes, "a link's target changed");
        } else if (fixture.kind == Kind::file) {
            CHECK(entry.links == names_now(i), "a file lost or gained a name");
            if (!holds_save) CHECK(entry.bytes == fixture.bytes, "fixture changed");
            if (fixture.same_as != nullptr && !split_off(i)) {
                bool one_file = false;
                for (const auto& other : listed) {
                    one_file =
                        one_file || (other.name == fixture.same_as && other.file == entry.file);
                }
                CHECK(one_file, "the names of a file are no longer one file");
            }
        }
    }
    bool saved_is_new = watch.hand_begun && saved < 0;
    CHECK(listed.size() == FIXTURES.size() + (saved_is_new ? 1 : 0), "a file is missing");
    watch.checked_calls = file_calls;
}

bool is_stake(int v) {
    return v >= 10 && v <= 50 && v % 10 == 0;
}

void check_betting(const Rows& rows) {
    CHECK(TOTAL_PLAYER + BET_PLAYER == watch.ref_player,
          "player's money plus stake changed while betting");
    CHECK(BET_PLAYER == 0 || is_stake(BET_PLAYER), "player's stake outside 0..50 in tens");
    CHECK(TOTAL_COMPUTER + BET_COMPUTER == watch.ref_computer,
          "computer's money plus stake changed while betting");
    int held = watch.ref_computer;
    if (held >= 50) {
        CHECK(is_stake(BET_COMPUTER), "computer's stake not 10..50 in tens");
    } else if (held >= 10) {
        CHECK(is_stake(BET_COMPUTER) && BET_COMPUTER <= held, "computer staked more than it held");
    } else {
        CHECK(BET_COMPUTER == (held > 0 ? held : 0),
              "computer's stake below 10 is not all it holds");
    }
    char line[SCREEN_COLUMNS + 1];
    int n = std::snprintf(line, sizeof line, "computer: %d BET: %d", TOTAL_COMPUTER, BET_COMPUTER);
    std::memset(line + n, ' ', SCREEN_COLUMNS - n);
    CHECK(rows[12] == std::string_view(line, SCREEN_COLUMNS),
          "the betting screen does not show the computer's money and stake");
}

// One hand row: the cards, then the marks, then the sum at column 79.
struct HandRow {
    int cards_value = 0;
    int cards = 0;
    int marks = 0;
    std::string_view last_mark;
    bool bust = false, end = false;  // BUST, END among the marks
    int sum = 0;
};

int card_value(std::string_view word) {
    if (word.size() != 1) return 0;
    char c = word[0];
    if (c >= '1' && c <= '9') return c - '0';
    if (c == 'J' || c == 'Q' || c == 'K') return 10;
    return c == 'A' ? 11 : 0;
}

HandRow parse_hand(std::string_view row) {
    HandRow hand;
    std::string_view words = row.substr(0, 78);
    std::size_t at = 0;
    while ((at = words.find_first_not_of(' ', at)) != std::string_view::npos) {
        std::size_t end = words.find(' ', at);
        std::string_view word = words.substr(at, end == std::string_view::npos ? end : end - at);
        at = end;
        if (int value = card_value(word)) {
            CHECK(hand.marks == 0, "a card after a mark on a hand row");
            hand.cards_value += value;
            ++hand.cards;
        } else {
            CHECK(word == "END" || word == "BUST" || word == "WIN" || word == "FAIL" ||
                      word == "DEUCE",
                  "a hand row holds something that is neither a card nor a mark");
            ++hand.marks;
            hand.last_mark = word;
            hand.bust = hand.bust || word == "BUST";
            hand.end = hand.end || word == "END";
        }
        if (end == std::string_view::npos) break;
    }
    std::string_view digits = row.substr(78);
    CHECK(digits[0] != ' ', "no sum at column 79");
    if (digits[1] == ' ') digits = digits.substr(0, 1);
    for (char c : digits) {
        CHECK(c >= '0' && c <= '9', "the sum is not a number");
        hand.sum = hand.sum * 10 + (c - '0');
    }
    CHECK(hand.cards > 0, "a hand row without cards");
    CHECK(hand.sum == hand.cards_value, "the sum on the screen is not the value of the cards");
    return hand;
}

void check_hand(const Rows& rows) {
    HandRow player = parse_hand(rows[6]);
    HandRow computer = parse_hand(rows[18]);
    bool closing = starts_with(rows[24], "Press any key to continue...");
    CHECK(settlements == (closing ? 1 : 0),
          "a hand settled other than exactly once before its end");
    CHECK(!watch.hand_closed, "a key read in a hand after its end");
    int gained_player = TOTAL_PLAYER - watch.start_player;
    int gained_computer = TOTAL_COMPUTER - watch.start_computer;
    if (!closing) {
        CHECK(gained_player == 0 && gained_computer == 0,
              "money moved in a hand before its settlement");
        CHECK(player.marks <= 1 && computer.marks <= 1, "a result mark before the settlement");
        CHECK(player.sum <= 21 && computer.sum <= 21, "a bust did not end the hand");
    } else {
        const std::string_view result = player.last_mark;
        bool player_bust = player.sum > 21, computer_bust = computer.sum > 21;
        CHECK(player.bust == player_bust && computer.bust == computer_bust,
              "BUST does not match the sums");
        if (!player_bust && !computer_bust) {
            CHECK(player.end && computer.end, "settled with a side still drawing");
            const char* due = player.sum > computer.sum   ? "WIN"
                              : player.sum < computer.sum ? "FAIL"
                                                          : "DEUCE";
            CHECK(result == due, "the wrong side won");
        } else {
            CHECK(result == (player_bust ? "FAIL" : "WIN"), "the wrong side won a bust");
        }
        if (result == "WIN") {
            CHECK(computer.last_mark == "FAIL", "the computer's row does not show FAIL");
            CHECK(gained_player == 2 * BET_PLAYER && gained_computer == 0, "a win paid wrongly");
        } else if (result == "FAIL") {
            CHECK(computer.last_mark == "WIN", "the computer's row does not show WIN");
            CHECK(gained_player == 0 && gained_computer == 2 * BET_COMPUTER, "a loss paid wrongly");
        } else {
            CHECK(result == "DEUCE" && computer.last_mark == "DEUCE", "no result on a closed hand");
            CHECK(gained_player == BET_PLAYER && gained_computer == BET_COMPUTER,
                  "a draw paid wrongly");
        }
        watch.hand_closed = true;
    }
    watch.end_player = TOTAL_PLAYER;
    watch.end_computer = TOTAL_COMPUTER;
}

// Whether the account file `name` is a link in the shared folder, where no
// link is followed, or is reached through another user's link: no match is
// loaded through it and no hand's save is written through it.
bool refused_way(const std::string& name) {
    const int i = fixture_index(name);
    return SHARED_FOLDER && i >= 0 && (FIXTURES[i].kind == Kind::link || through_others[i]);
}
bool through_refused_link() {
    return refused_way(SAVE_NAME);
}

void begin_pass() {
    if (watch.last == Phase::other) {
        // The first pass of a match: the money of the account just opened.
        if (watch.prompt == Watch::new_account) {
            watch.ref_player = watch.ref_computer = 1000;
        } else {
            CHECK(watch.prompt == Watch::load_account, "a match began without an account prompt");
            CHECK(!through_refused_link(), "a match was loaded through a link that is refused");
            // There a second name may be anyone's: a file of two names is no account.
            const int loaded = fixture_index(SAVE_NAME);
            CHECK(!SHARED_FOLDER || loaded < 0 || names_now(loaded) == 1,
                  "a match was loaded from a file of two names in the shared folder");
            std::string bytes = folder_file(SAVE_NAME);
            CHECK(bytes.size() >= 8, "a match began from a file that cannot load");
            watch.ref_player = value_at(bytes, 0);
            watch.ref_computer = value_at(bytes, 1);
        }
    } else {
        CHECK(watch.hand_closed, "a new pass began before the hand was over");
        watch.ref_player = watch.end_player;
        watch.ref_computer = watch.end_computer;
    }
    CHECK(BET_PLAYER == 0, "the player's stake did not start from 0");
}

void begin_hand() {
    // No card can be a bust before the first key of a hand: nothing is settled yet.
    const int16_t now[4] = {TOTAL_PLAYER, TOTAL_COMPUTER, BET_PLAYER, BET_COMPUTER};
    CHECK(std::memcmp(now, watch.bet_state, sizeof now) == 0,
          "the state changed between the bet and the hand");
    CHECK(BET_PLAYER >= 10, "a hand began with no stake");
    CHECK(!through_refused_link(), "a hand's save went through a link that is refused");
    watch.saved = encode({now[0], now[1], now[2], now[3]}, 8);
    watch.saved_name = SAVE_NAME;
    watch.hand_begun = true;
    // In the shared folder a save never writes a file of two names in
    // place: the name saved gets a file of its own by the rename.
    const int saved = fixture_index(SAVE_NAME);
    if (SHARED_FOLDER && saved >= 0 && names_now(saved) > 1) watch.split = file_of[saved];
    ++watch.hands;
    watch.start_player = TOTAL_PLAYER;
    watch.start_computer = TOTAL_COMPUTER;
    watch.hand_closed = false;
    watch.checked_calls = -1;  // the hand's save must be there, file calls or none
    settlements = 0;
}

void before_key() {
    watch.draws_since_key = 0;
    Rows rows;
    read_rows(rows);
    const Phase now = phase_of(rows);
    switch (now) {
        case Phase::bet:
            if (watch.last != Phase::bet) begin_pass();
            check_betting(rows);
            watch.bet_state[0] = TOTAL_PLAYER;
            watch.bet_state[1] = TOTAL_COMPUTER;
            watch.bet_state[2] = BET_PLAYER;
            watch.bet_state[3] = BET_COMPUTER;
            break;
        case Phase::hand:
            CHECK(watch.last != Phase::other, "a key read in a hand without betting");
            if (watch.last == Phase::bet) begin_hand();
            check_hand(rows);
            break;
        case Phase::other:
            CHECK(watch.last == Phase::other, "a key read off the table after a match began");
            if (starts_with(rows[0], "Input account: (length<=8)(account <> x)")) {
                watch.prompt = Watch::new_account;
            } else if (starts_with(rows[0], "Input account: ") &&
                       starts_with(rows[1], "IF account=x then EXIT")) {
                watch.prompt = Watch::load_account;
            }
            break;
    }
    // The folder changes only through the game's file calls: it is checked
    // after any of them, at every new hand and when the run ends.
    if (watch.checked_calls != file_calls) check_files();
    watch.last = now;
}

}  // namespace

extern "C" void WRAP_PRINT_CARDS(Text player, Text computer) {
    ++settlements;
    REAL_PRINT_CARDS(std::move(player), std::move(computer));
}

// The run-time stop's report names its frames with dladdr, which walks the
// program's whole symbol table (the sanitizers' names among it) at every
// call. The frames of a stop are the same few call sites run after run, so
// the fuzz build links the game with --wrap on dladdr, and what an address
// gave once is given again: the report is the same, found far sooner.
extern "C" int __real_dladdr(const void* address, Dl_info* info);
extern "C" int __wrap_dladdr(const void* address, Dl_info* info) {
    struct Found {
        const void* address;
        Dl_info info;
        int result;
    };
    static Found found[256];
    Found& slot = found[(reinterpret_cast<uintptr_t>(address) >> 1) % 256];
    if (slot.address != address || address == nullptr) {
        slot.result = __real_dladdr(address, &slot.info);
        slot.address = address;
    }
    *info = slot.info;
    return slot.result;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const char* tmp = std::getenv("TMPDIR");
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp != nullptr ? tmp : "/tmp";
    std::string pattern = std::string(base) + "/torvane-fuzz.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    root_dir = buffer.data();
    run_dir = root_dir + "/w";
    mkdir(run_dir.c_str(), 0755);
    std::atexit([] { remove_tree(root_dir); });
    home_dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The run-time stop's report goes to standard output: a file of its own,
    // emptied before every run and read back after it.
    std::fflush(stdout);
    report_fd = open((root_dir + "/report").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (report_fd < 0 || dup2(report_fd, 1) < 0) {
        std::perror("report");
        std::abort();
    }
    relate_fixtures();
    set_up_folder();

    // Each run works in its own folder, so a crash inside one would leave its
    // input there: unless told otherwise, crash inputs go where we started.
    static std::vector<char*> args(*argv, *argv + *argc);
    bool prefixed = false;
    for (char* a : args) prefixed = prefixed || std::strncmp(a, "-artifact_prefix=", 17) == 0;
    if (!prefixed) {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) == nullptr) std::abort();
        static std::string flag = std::string("-artifact_prefix=") + cwd + "/";
        args.insert(args.begin() + 1, flag.data());
        args.push_back(nullptr);
        *argc = static_cast<int>(args.size()) - 1;
        *argv = args.data();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::size_t key_bytes =
        size >= 2 ? std::min<std::size_t>(data[0] | (data[1] << 8), size - 2) : 0;
    const uint8_t* key_data = data + std::min<std::size_t>(size, 2);
    std::vector<int> keys;
    keys.reserve(key_bytes);
    for (std::size_t i = 0; i < key_bytes; ++i) {
        // 0xE0 then a scan code is a key without a character; 0xE0 twice is the byte itself.
        if (key_data[i] == 0xE0 && i + 1 < key_bytes) {
            ++i;
            keys.push_back(key_data[i] == 0xE0 ? 0xE0 : extended(key_data[i]));
        } else {
            keys.push_back(key_data[i]);
        }
    }
    const uint8_t* draws = key_data + key_bytes;
    const std::size_t draw_count = static_cast<std::size_t>(data + size - draws);
    std::size_t next_draw = 0;
    const std::size_t key_count = keys.size();

    if (chdir(run_dir.c_str()) != 0) std::abort();
    lay_out_folder();
    watch = Watch{};
    settlements = 0;
    std::fflush(stdout);
    if (ftruncate(report_fd, 0) != 0 || lseek(report_fd, 0, SEEK_SET) != 0) std::abort();

    start_test_console(
        std::move(keys),
        [&](int n) {
            // A run that deals on and on without reading a key would hang.
            CHECK(++watch.draws_since_key <= 1000, "random draws go on without a key read");
            return draw_count == 0 ? 0 : draws[next_draw++ % draw_count] % n;
        },
        before_key);
    int status = -1;
    try {
        status = RUN_PROGRAM();
    } catch (...) {
        CHECK(false, "the run ended by neither a planned end nor the run-time stop");
    }
    std::fflush(stdout);
    check_files();
    check_outside();
    std::string message;
    if (status == STOP_STATUS) {
        std::string text(4096, '\0');
        ssize_t n = pread(report_fd, text.data(), text.size(), 0);
        text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        std::size_t first = text.find('\n');
        CHECK(starts_with(text, "An unhandled exception occurred at 0x") &&
                  first != std::string::npos,
              "the run-time stop printed no report");
        message = text.substr(first + 1, text.find('\n', first + 1) - first - 1);
    }
    // TORVANE_FUZZ_VERBOSE=1 tells how each run ended, to see what a seed reaches.
    if (std::getenv("TORVANE_FUZZ_VERBOSE") != nullptr) {
        std::fprintf(stderr, "run: %zu keys (%zu left), %d hands, status %d %s\n", key_count,
                     keys_left(), watch.hands, status, message.c_str());
    }
    CHECK(status == 0 || status == STOP_STATUS, "an exit status other than 0 or 217");
    if (status == STOP_STATUS) {
        if (message == "Read past end of file") {
            CHECK(keys_left() == 0 || join(ACCOUNT, ".dat") == "s.dat",
                  "read past the end of what?");
        } else if (message == "Range check error") {
            CHECK(TOTAL_PLAYER > 32767 - 100 || TOTAL_COMPUTER > 32767 - 100,
                  "a range error far from the range's end");
        } else if (message == "Access denied") {
            // A link in the shared folder is refused at the save.
            const bool refused_link = refused_way(SAVE_NAME) || refused_way(join(ACCOUNT, ".dat"));
            CHECK(SAVE_NAME == "d.dat" || refused_link,
                  "access denied in a working directory of our own");
        } else {
            std::fprintf(stderr, "stop message: %s\n", message.c_str());
            CHECK(false, "an unexpected run-time stop");
        }
    }
    if (fchdir(home_dir) != 0) std::abort();
    // What the run allocated goes within the run, so that libFuzzer's leak
    // check (run again whenever a run ends with more allocations than frees)
    // stays for real leaks.
    release_test_console();
#ifndef TORVANE_FUZZ_DISK
    memory_files::reset({});
#endif
    return 0;
}
