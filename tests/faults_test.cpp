// Fault injection on every file call of the save and the load: each call of
// the seam ACCOUNT_FILE_CALLS fails in turn with each error that applies to
// it, and a whole run of the program shows what the player gets: the
// run-time stop naming the failure, the old account file as it was, no
// temporary file left (or, where the design says so, the run going on).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "accounts/account.h"
#include "screen/console.h"
#include "shell/menu.h"
#include "shell/state.h"

namespace {

namespace fs = std::filesystem;

enum class Call { stat, open, write, fchmod, fsync, close, rename, read };

const char* call_name(Call c) {
    switch (c) {
        case Call::stat:
            return "stat";
        case Call::open:
            return "open";
        case Call::write:
            return "write";
        case Call::fchmod:
            return "fchmod";
        case Call::fsync:
            return "fsync";
        case Call::close:
            return "close";
        case Call::rename:
            return "rename";
        case Call::read:
            return "read";
    }
    return "?";
}

// How the first call of the chosen kind misbehaves.
enum class Kind {
    error,    // fails with `err`
    cut,      // takes part of the bytes, then every later call takes none
    partial,  // takes part of the bytes, later calls work (a transfer in pieces)
};

struct Case {
    bool load;  // a fault in the load (keys "2" and a name), else in the first save
    Call call;
    Kind kind;
    int err;
    // The stop's message, or "" when the run must go on past the fault.
    const char* message;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << (c.load ? "load " : "save ") << call_name(c.call) << " kind " << static_cast<int>(c.kind)
        << " errno " << c.err;
}

const char* const EIO_MESSAGE = "Unknown Run-Time error : 005";

const Case CASES[] = {
    // The save: the mode lookup, then the temporary file's create, write, mode,
    // flush and close, then the rename over the account file.
    {false, Call::stat, Kind::error, ENOENT, ""},
    {false, Call::stat, Kind::error, EACCES, "Access denied"},
    {false, Call::stat, Kind::error, EIO, EIO_MESSAGE},
    {false, Call::open, Kind::error, ENOENT, "File not found"},
    {false, Call::open, Kind::error, EACCES, "Access denied"},
    {false, Call::open, Kind::error, ENOSPC, "Disk Full"},
    {false, Call::open, Kind::error, EIO, EIO_MESSAGE},
    {false, Call::write, Kind::error, ENOSPC, "Disk Full"},
    {false, Call::write, Kind::error, EIO, EIO_MESSAGE},
    {false, Call::write, Kind::cut, 0, "Disk Full"},
    {false, Call::write, Kind::partial, 0, ""},
    {false, Call::fchmod, Kind::error, EPERM, "Access denied"},
    {false, Call::fchmod, Kind::error, EIO, EIO_MESSAGE},
    {false, Call::fsync, Kind::error, ENOSPC, "Disk Full"},
    {false, Call::fsync, Kind::error, EIO, EIO_MESSAGE},
    {false, Call::close, Kind::error, ENOSPC, "Disk Full"},
    {false, Call::close, Kind::error, EIO, EIO_MESSAGE},
    {false, Call::rename, Kind::error, ENOENT, "File not found"},
    {false, Call::rename, Kind::error, EACCES, "Access denied"},
    {false, Call::rename, Kind::error, ENOSPC, "Disk Full"},
    {false, Call::rename, Kind::error, EIO, EIO_MESSAGE},
    // The load: the existence test, then open, read and close.
    {true, Call::stat, Kind::error, ENOENT, ""},
    {true, Call::stat, Kind::error, EACCES, "Access denied"},
    {true, Call::stat, Kind::error, EIO, EIO_MESSAGE},
    {true, Call::open, Kind::error, ENOENT, "File not found"},
    {true, Call::open, Kind::error, EACCES, "Access denied"},
    {true, Call::open, Kind::error, EIO, EIO_MESSAGE},
    {true, Call::read, Kind::error, EIO, EIO_MESSAGE},
    {true, Call::read, Kind::cut, 0, "Read past end of file"},
    {true, Call::read, Kind::partial, 0, ""},
    {true, Call::close, Kind::error, EIO, EIO_MESSAGE},
};

// The fault in force and whether it has struck yet.
Case fault;
bool struck = false;

// True for the call that must misbehave: the first of its kind, then (for
// `cut`) every later one as well.
bool strikes(Call c) {
    if (c != fault.call) return false;
    bool first = !struck;
    struck = true;
    return first || fault.kind == Kind::cut;
}

int fail_with(int err) {
    errno = err;
    return -1;
}

// A transfer that strikes takes this much: part of an 8-byte write, half of
// a 2-byte read.
std::size_t part(std::size_t size, bool later) {
    return later ? 0 : (size > 2 ? 3 : 1);
}

void install_faults() {
    ACCOUNT_FILE_CALLS.stat = [](const char* path, struct stat* info) {
        return strikes(Call::stat) ? fail_with(fault.err) : SYSTEM_FILE_CALLS.stat(path, info);
    };
    ACCOUNT_FILE_CALLS.open = [](const char* path, int flags, mode_t mode) {
        return strikes(Call::open) ? fail_with(fault.err)
                                   : SYSTEM_FILE_CALLS.open(path, flags, mode);
    };
    ACCOUNT_FILE_CALLS.fchmod = [](int fd, mode_t mode) {
        return strikes(Call::fchmod) ? fail_with(fault.err) : SYSTEM_FILE_CALLS.fchmod(fd, mode);
    };
    ACCOUNT_FILE_CALLS.fsync = [](int fd) {
        return strikes(Call::fsync) ? fail_with(fault.err) : SYSTEM_FILE_CALLS.fsync(fd);
    };
    // A failed close has still let the descriptor go, as on Linux.
    ACCOUNT_FILE_CALLS.close = [](int fd) {
        int result = SYSTEM_FILE_CALLS.close(fd);
        return strikes(Call::close) ? fail_with(fault.err) : result;
    };
    ACCOUNT_FILE_CALLS.rename = [](const char* from, const char* to) {
        return strikes(Call::rename) ? fail_with(fault.err) : SYSTEM_FILE_CALLS.rename(from, to);
    };
    ACCOUNT_FILE_CALLS.write = [](int fd, const void* data, std::size_t size) -> ssize_t {
        bool later = struck;
        if (!strikes(Call::write)) return SYSTEM_FILE_CALLS.write(fd, data, size);
        if (fault.kind == Kind::error) return fail_with(fault.err);
        return SYSTEM_FILE_CALLS.write(fd, data, part(size, later));
    };
    ACCOUNT_FILE_CALLS.read = [](int fd, void* data, std::size_t size) -> ssize_t {
        bool later = struck;
        if (!strikes(Call::read)) return SYSTEM_FILE_CALLS.read(fd, data, size);
        if (fault.kind == Kind::error) return fail_with(fault.err);
        return SYSTEM_FILE_CALLS.read(fd, data, part(size, later));
    };
}

std::string file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string le16(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    return s;
}

// What the account file held before the run: 700 and 1300, stakes 20 and 40.
const std::string OLD_BYTES = le16({700, 1300, 20, 40});
constexpr mode_t OLD_MODE = 0640;

class FileFaults : public testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        home_ = fs::current_path();
        char pattern[] = "/tmp/torvane-faults.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::current_path(dir_);
        std::ofstream(dir_ / "acct.dat", std::ios::binary) << OLD_BYTES;
        fs::permissions(dir_ / "acct.dat", static_cast<fs::perms>(OLD_MODE));
    }
    void TearDown() override {
        ACCOUNT_FILE_CALLS = SYSTEM_FILE_CALLS;
        fs::current_path(home_);
        fs::remove_all(dir_);
    }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir_)) found.push_back(e.path().filename());
        return found;
    }

    fs::path home_, dir_;
};

TEST_P(FileFaults, StopNamesTheFailureAndTheAccountFileSurvives) {
    fault = GetParam();
    struck = false;
    install_faults();
    // A new account "acct" staking 10 (the computer's draw 0 stakes 10 too),
    // which saves over the old file; or the load of "acct".
    start_test_console(keys_of(fault.load ? "k2acct\r" : "k1acct\r84"), [](int) { return 0; });
    testing::internal::CaptureStdout();
    int status = RUN_PROGRAM();
    std::string report = testing::internal::GetCapturedStdout();
    ACCOUNT_FILE_CALLS = SYSTEM_FILE_CALLS;

    ASSERT_TRUE(struck) << "the fault never struck: the call was not made";
    ASSERT_EQ(status, STOP_STATUS) << report;
    std::size_t line = report.find('\n') + 1;
    std::string message = report.substr(line, report.find('\n', line) - line);
    EXPECT_EQ(names(), std::vector<std::string>{"acct.dat"}) << "a temporary file was left";
    const auto rows = screen_rows();
    if (*fault.message != '\0') {
        EXPECT_EQ(message, fault.message);
        EXPECT_EQ(file_bytes(dir_ / "acct.dat"), OLD_BYTES);
        return;
    }
    // The run went on past the fault, until the keys ran out.
    EXPECT_EQ(message, "Read past end of file");
    if (!fault.load) {
        // The save was whole: 990 each, stakes 10 and 10, with the old file's mode
        // unless the mode lookup was told there was no file.
        EXPECT_EQ(file_bytes(dir_ / "acct.dat"), le16({990, 990, 10, 10}));
        mode_t mask = umask(0);
        umask(mask);
        auto mode =
            static_cast<mode_t>(fs::status(dir_ / "acct.dat").permissions() & fs::perms::all);
        EXPECT_EQ(mode, fault.call == Call::stat ? (0666 & ~mask) : OLD_MODE);
        EXPECT_EQ(rows[6].substr(0, 2), " 1") << "the hand did not begin";
    } else if (fault.call == Call::stat) {
        // "Not found": the prompt again on a cleared screen.
        EXPECT_EQ(rows[0], std::string("Input account: ").append(65, ' '));
        EXPECT_EQ(rows[1].substr(0, 22), "IF account=x then EXIT");
        EXPECT_EQ(file_bytes(dir_ / "acct.dat"), OLD_BYTES);
    } else {
        // Read in pieces, the file loaded whole: the betting shows its money.
        EXPECT_EQ(rows[0].substr(0, 20), "acct: 700 BET: 0    ");
        EXPECT_EQ(TOTAL_COMPUTER + BET_COMPUTER, 1300);
        EXPECT_EQ(file_bytes(dir_ / "acct.dat"), OLD_BYTES);
    }
}

std::string case_name(const testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    std::string name = std::string(c.load ? "load_" : "save_") + call_name(c.call) + "_";
    switch (c.kind) {
        case Kind::cut:
            return name + "short";
        case Kind::partial:
            return name + "in_pieces";
        case Kind::error:
            break;
    }
    switch (c.err) {
        case ENOENT:
            return name + "ENOENT";
        case EACCES:
            return name + "EACCES";
        case EPERM:
            return name + "EPERM";
        case ENOSPC:
            return name + "ENOSPC";
        case EIO:
            return name + "EIO";
        default:
            return name + std::to_string(c.err);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCall, FileFaults, testing::ValuesIn(CASES), case_name);

}  // namespace
