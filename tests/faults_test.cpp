// Fault injection on every file call of the save and the load: each call of
// the seam ACCOUNT_FILE_CALLS fails in turn with each error that applies to
// it, and a whole run of the program shows what the player gets: the
// run-time stop naming the failure, the old account file as it was, no
// temporary file left (or, where the design says so, the run going on).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "accounts/account.h"
#include "accounts/unix/file_calls.h"
#include "screen/console.h"
#include "shell/menu.h"
#include "shell/state.h"
#include "support/test_console.h"

namespace {

namespace fs = std::filesystem;

enum class Call {
    none,
    openat,       // an open of a file or of the working folder
    openat_path,  // an open that only names an entry, one step of the way
    fstat,
    readlinkat,
    write,
    pwrite,
    ftruncate,
    fchown,
    fchmod,
    fsync,
    close,
    renameat,
    unlinkat,
    read
};

const char* call_name(Call c) {
    static const char* const NAMES[] = {"none",  "openat", "openat_path", "fstat",    "readlinkat",
                                        "write", "pwrite", "ftruncate",   "fchown",   "fchmod",
                                        "fsync", "close",  "renameat",    "unlinkat", "read"};
    return NAMES[static_cast<int>(c)];
}

// How the chosen call misbehaves.
enum class Kind {
    error,    // fails with `err`
    cut,      // takes part of the bytes (or fails with `err`), then every later call as well
    partial,  // takes part of the bytes, later calls work (a transfer in pieces)
};

// What the account file stands as before the run.
enum class Fixture {
    plain,   // acct.dat, a file of its own
    linked,  // acct.dat, a link to keep/acct.dat
    hard,    // acct.dat, a second hard link other.dat: the save writes in place
};

// What the account file holds after the run.
enum class After {
    old,    // as it was
    saved,  // the new save: the failure came once the bytes were in place
    mixed,  // the first 3 bytes new, the rest old: a write in place cut short
};

struct Case {
    bool load;  // a fault in the load (keys "2" and a name), else in the first save
    Fixture fixture;
    Call call;
    int nth;  // which call of its kind misbehaves, from 1
    Kind kind;
    int err;
    // The stop's message, or "" when the run must go on past the fault.
    const char* message;
    After after;
    // For a stop, the routine its report names first, without its parameters:
    // the step of the save or the load that made the failed call.
    const char* routine = "";
    // A call that fails first, once, with ENOSPC: the failure whose clean-up
    // `call` is.
    Call before = Call::none;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << (c.load ? "load " : "save ") << call_name(c.call) << " #" << c.nth << " kind "
        << static_cast<int>(c.kind) << " errno " << c.err << " fixture "
        << static_cast<int>(c.fixture) << " after " << call_name(c.before) << " fails";
}

const char* const EIO_MESSAGE = "Unknown Run-Time error : 005";

// The steps of the save and the load, as the report names them.
const char* const FOLDER = "unix_account_file::open_folder";
const char* const WALK = "unix_account_file::walk";
const char* const OPEN_FOUND = "unix_account_file::open_found";
const char* const SAVE_STEP = "unix_account_file::save_by_way";
const char* const READ_STEP = "unix_account_file::read_by_way";
const char* const REPLACE = "unix_account_file::replace";
const char* const IN_PLACE = "unix_account_file::rewrite_in_place";
const char* const WRITE = "write_account_file";
const char* const READ = "read_account_file";
const char* const LOADGAME = "LOADGAME";

constexpr auto PLAIN = Fixture::plain, LINKED = Fixture::linked, HARD = Fixture::hard;
constexpr auto OLD = After::old;
constexpr auto SAVED = After::saved;

const Case CASES[] = {
    // The save: the working folder's open (#1) and fstat, the step that
    // names the account file (an open that only names it) and its fstat,
    // the file's open (#2) and fstat, the temporary file's create (#3),
    // write, owner, mode, flush and close, the rename, the folder's flush,
    // then the closes of the account file and the folder.
    // A folder that may not be read cannot be flushed: the file is written in place.
    {false, PLAIN, Call::openat, 1, Kind::error, EACCES, "", SAVED},
    {false, PLAIN, Call::openat, 1, Kind::error, EMFILE, "Too many open files", OLD, FOLDER},
    {false, PLAIN, Call::fstat, 1, Kind::error, EIO, EIO_MESSAGE, OLD, FOLDER},
    // Told there is no file, at the step or at the open: a new one takes the
    // name by the rename.
    {false, PLAIN, Call::openat_path, 1, Kind::error, ENOENT, "", SAVED},
    {false, PLAIN, Call::openat, 2, Kind::error, ENOENT, "", SAVED},
    {false, PLAIN, Call::openat_path, 1, Kind::error, EACCES, "Access denied", OLD, WALK},
    {false, PLAIN, Call::openat_path, 1, Kind::error, EMFILE, "Too many open files", OLD, WALK},
    {false, PLAIN, Call::openat_path, 1, Kind::error, EIO, EIO_MESSAGE, OLD, WALK},
    {false, PLAIN, Call::fstat, 2, Kind::error, EIO, EIO_MESSAGE, OLD, WALK},
    // The kernel's answer to the open for writing is the permission check.
    {false, PLAIN, Call::openat, 2, Kind::error, EACCES, "Access denied", OLD, SAVE_STEP},
    {false, PLAIN, Call::openat, 2, Kind::error, EROFS, "Access denied", OLD, SAVE_STEP},
    // A pipe that nothing reads, or a link, put in the file's place since
    // the step: the way is walked again.
    {false, PLAIN, Call::openat, 2, Kind::error, ENXIO, "", SAVED},
    {false, PLAIN, Call::openat, 2, Kind::error, ELOOP, "", SAVED},
    {false, PLAIN, Call::openat, 2, Kind::cut, ELOOP, "Access denied", OLD, WRITE},
    // Another program's lease on the file: let go at once, or kept.
    {false, PLAIN, Call::openat, 2, Kind::error, EAGAIN, "", SAVED},
    {false, PLAIN, Call::openat, 2, Kind::cut, EAGAIN, "Access denied", OLD, SAVE_STEP},
    {false, PLAIN, Call::fstat, 3, Kind::error, EIO, EIO_MESSAGE, OLD, OPEN_FOUND},
    {false, PLAIN, Call::openat, 3, Kind::error, EEXIST, "", SAVED},
    {false, PLAIN, Call::openat, 3, Kind::cut, EEXIST, "Unknown Run-Time error : 017", OLD,
     REPLACE},
    {false, PLAIN, Call::openat, 3, Kind::error, ENOENT, "File not found", OLD, REPLACE},
    {false, PLAIN, Call::openat, 3, Kind::error, EACCES, "Access denied", OLD, REPLACE},
    {false, PLAIN, Call::openat, 3, Kind::error, ENOSPC, "Disk Full", OLD, REPLACE},
    {false, PLAIN, Call::openat, 3, Kind::error, EIO, EIO_MESSAGE, OLD, REPLACE},
    {false, PLAIN, Call::write, 1, Kind::error, ENOSPC, "Disk Full", OLD, REPLACE},
    {false, PLAIN, Call::write, 1, Kind::error, EIO, EIO_MESSAGE, OLD, REPLACE},
    {false, PLAIN, Call::write, 1, Kind::error, EINTR, "", SAVED},
    {false, PLAIN, Call::write, 1, Kind::cut, 0, "Disk Full", OLD, REPLACE},
    {false, PLAIN, Call::write, 1, Kind::partial, 0, "", SAVED},
    // An owner that cannot be given: the file is written in place.
    {false, PLAIN, Call::fchown, 1, Kind::error, EPERM, "", SAVED},
    {false, PLAIN, Call::fchown, 1, Kind::error, EIO, EIO_MESSAGE, OLD, REPLACE},
    {false, PLAIN, Call::fchmod, 1, Kind::error, EPERM, "Access denied", OLD, REPLACE},
    {false, PLAIN, Call::fchmod, 1, Kind::error, EIO, EIO_MESSAGE, OLD, REPLACE},
    {false, PLAIN, Call::fsync, 1, Kind::error, ENOSPC, "Disk Full", OLD, REPLACE},
    {false, PLAIN, Call::fsync, 1, Kind::error, EIO, EIO_MESSAGE, OLD, REPLACE},
    {false, PLAIN, Call::fsync, 1, Kind::error, EINTR, "", SAVED},
    // Whatever the rename meets, the folder's owner may have caused it (a
    // temporary file removed or swapped): the save is refused.
    {false, PLAIN, Call::renameat, 1, Kind::error, ENOENT, "Access denied", OLD, REPLACE},
    {false, PLAIN, Call::renameat, 1, Kind::error, EACCES, "Access denied", OLD, REPLACE},
    {false, PLAIN, Call::renameat, 1, Kind::error, ENOSPC, "Access denied", OLD, REPLACE},
    {false, PLAIN, Call::renameat, 1, Kind::error, EIO, "Access denied", OLD, REPLACE},
    // The temporary file cannot be removed after a failure: the failure is
    // what the stop names, and the old file is as it was.
    {false, PLAIN, Call::unlinkat, 1, Kind::error, EIO, "Disk Full", OLD, REPLACE, Call::write},
    {false, PLAIN, Call::unlinkat, 1, Kind::error, EIO, "Access denied", OLD, REPLACE,
     Call::renameat},
    // A folder that cannot be flushed is no failure; any other error comes
    // after the rename, which has put the new file in place.
    {false, PLAIN, Call::fsync, 2, Kind::error, EINVAL, "", SAVED},
    {false, PLAIN, Call::fsync, 2, Kind::error, EIO, EIO_MESSAGE, SAVED, REPLACE},
    // The new file is closed once its name is checked, after the rename.
    {false, PLAIN, Call::close, 1, Kind::error, ENOSPC, "Disk Full", SAVED, REPLACE},
    {false, PLAIN, Call::close, 1, Kind::error, EIO, EIO_MESSAGE, SAVED, REPLACE},
    {false, PLAIN, Call::close, 2, Kind::error, EIO, EIO_MESSAGE, SAVED, SAVE_STEP},
    {false, PLAIN, Call::close, 3, Kind::error, EIO, EIO_MESSAGE, SAVED, WRITE},
    // In place: the file's open, the one write at its start, the cut, the flush, the close.
    {false, HARD, Call::openat, 2, Kind::error, EACCES, "Access denied", OLD, SAVE_STEP},
    {false, HARD, Call::fstat, 2, Kind::error, EIO, EIO_MESSAGE, OLD, WALK},
    {false, HARD, Call::pwrite, 1, Kind::error, ENOSPC, "Disk Full", OLD, IN_PLACE},
    {false, HARD, Call::pwrite, 1, Kind::error, EIO, EIO_MESSAGE, OLD, IN_PLACE},
    {false, HARD, Call::pwrite, 1, Kind::error, EINTR, "", SAVED},
    {false, HARD, Call::pwrite, 1, Kind::cut, 0, "Disk Full", After::mixed, IN_PLACE},
    {false, HARD, Call::ftruncate, 1, Kind::error, EIO, EIO_MESSAGE, SAVED, IN_PLACE},
    {false, HARD, Call::fsync, 1, Kind::error, EIO, EIO_MESSAGE, SAVED, IN_PLACE},
    {false, HARD, Call::close, 1, Kind::error, EIO, EIO_MESSAGE, SAVED, IN_PLACE},
    {false, HARD, Call::close, 1, Kind::error, EINTR, "", SAVED},
    // Through a link: the steps that name the link (#1), the folder keep
    // (#2) and the file in it (#3), the read of the link on its own
    // descriptor, then the file's open (#2) relative to keep.
    {false, LINKED, Call::readlinkat, 1, Kind::error, EIO, EIO_MESSAGE, OLD, WALK},
    {false, LINKED, Call::openat_path, 2, Kind::error, EIO, EIO_MESSAGE, OLD, WALK},
    {false, LINKED, Call::openat_path, 3, Kind::error, ENOENT, "File not found", OLD, SAVE_STEP},
    {false, LINKED, Call::openat, 2, Kind::error, ENOENT, "File not found", OLD, SAVE_STEP},
    {false, LINKED, Call::openat, 2, Kind::error, ENXIO, "", SAVED},
    {false, LINKED, Call::openat, 2, Kind::error, EINTR, "", SAVED},
    {false, LINKED, Call::pwrite, 1, Kind::error, EIO, EIO_MESSAGE, OLD, IN_PLACE},
    // The load: the folder's open and fstat, the file's step, open and
    // fstat, read, closes.
    {true, PLAIN, Call::openat, 1, Kind::error, EIO, EIO_MESSAGE, OLD, FOLDER},
    {true, PLAIN, Call::fstat, 1, Kind::error, EIO, EIO_MESSAGE, OLD, FOLDER},
    {true, PLAIN, Call::openat_path, 1, Kind::error, ENOENT, "", OLD},
    {true, PLAIN, Call::openat_path, 1, Kind::error, EIO, EIO_MESSAGE, OLD, WALK},
    {true, PLAIN, Call::openat, 2, Kind::error, ENOENT, "", OLD},
    {true, PLAIN, Call::openat, 2, Kind::error, EACCES, "Access denied", OLD, READ_STEP},
    {true, PLAIN, Call::openat, 2, Kind::error, EIO, EIO_MESSAGE, OLD, READ_STEP},
    {true, PLAIN, Call::openat, 2, Kind::error, EINTR, "", OLD},
    {true, PLAIN, Call::openat, 2, Kind::cut, EAGAIN, "Access denied", OLD, READ_STEP},
    // A link put in the file's place at every walk: "Access denied" after 100 walks.
    {true, PLAIN, Call::openat, 2, Kind::cut, ELOOP, "Access denied", OLD, READ},
    {true, PLAIN, Call::fstat, 2, Kind::error, EIO, EIO_MESSAGE, OLD, WALK},
    {true, PLAIN, Call::fstat, 3, Kind::error, EIO, EIO_MESSAGE, OLD, OPEN_FOUND},
    {true, PLAIN, Call::read, 1, Kind::error, EIO, EIO_MESSAGE, OLD, READ_STEP},
    {true, PLAIN, Call::read, 1, Kind::error, EINTR, "", OLD},
    {true, PLAIN, Call::read, 1, Kind::cut, 0, "Read past end of file", OLD, LOADGAME},
    {true, PLAIN, Call::read, 1, Kind::partial, 0, "", OLD},
    {true, PLAIN, Call::close, 1, Kind::error, EIO, EIO_MESSAGE, OLD, READ_STEP},
    {true, PLAIN, Call::close, 2, Kind::error, EIO, EIO_MESSAGE, OLD, READ},
    {true, LINKED, Call::readlinkat, 1, Kind::error, EIO, EIO_MESSAGE, OLD, WALK},
    {true, LINKED, Call::openat_path, 3, Kind::error, ENOENT, "", OLD},
    {true, LINKED, Call::openat, 2, Kind::error, ENOENT, "", OLD},
};

// The fault in force, how many calls of its kind were made, and whether it
// has struck yet.
Case fault;
int made = 0;
bool struck = false;

// True for the call that must misbehave: the nth of its kind, then (for
// `cut`) every later one as well, up to many more calls than any bounded
// retry makes; past them the calls work, so that a retry without its bound
// ends too, and differs.
bool before_struck = false;
constexpr int CUT_CALLS = 1000;

bool strikes(Call c) {
    if (c == fault.before && !before_struck) {
        before_struck = true;
        errno = ENOSPC;
        return true;
    }
    if (c != fault.call) return false;
    ++made;
    if (made < fault.nth || (made > fault.nth && fault.kind != Kind::cut) ||
        made > fault.nth + CUT_CALLS) {
        return false;
    }
    struck = true;
    return true;
}

// The error the struck call gives: the fault's, or ENOSPC for the failure before it.
int errno_of(Call c) {
    return c == fault.call ? fault.err : ENOSPC;
}

int fail_with(int err) {
    errno = err;
    return -1;
}

// A transfer that strikes takes this much: part of an 8-byte write, half of
// a 2-byte read; a later one takes nothing.
std::size_t part(std::size_t size) {
    return made > fault.nth ? 0 : (size > 2 ? 3 : 1);
}

// The system's call, unless the fault strikes it.
#define FAULTY(call, ...)                                             \
    [](auto... args) {                                                \
        return strikes(Call::call) ? fail_with(errno_of(Call::call))  \
                                   : SYSTEM_FILE_CALLS.call(args...); \
    }

// The descriptors that only name an entry: their closes, which the game
// never checks, are not counted among those of files and folders.
std::set<int> named_only;

void install_faults() {
    named_only.clear();
    ACCOUNT_FILE_CALLS.openat = [](int dir, const char* name, int flags, mode_t mode) {
        const Call call = (flags & O_PATH) != 0 ? Call::openat_path : Call::openat;
        if (strikes(call)) return fail_with(errno_of(call));
        int fd = SYSTEM_FILE_CALLS.openat(dir, name, flags, mode);
        if (fd >= 0 && (flags & O_PATH) != 0) named_only.insert(fd);
        return fd;
    };
    ACCOUNT_FILE_CALLS.fstat = FAULTY(fstat);
    ACCOUNT_FILE_CALLS.readlinkat = FAULTY(readlinkat);
    ACCOUNT_FILE_CALLS.ftruncate = FAULTY(ftruncate);
    ACCOUNT_FILE_CALLS.fchown = FAULTY(fchown);
    ACCOUNT_FILE_CALLS.fchmod = FAULTY(fchmod);
    ACCOUNT_FILE_CALLS.fsync = FAULTY(fsync);
    ACCOUNT_FILE_CALLS.renameat = FAULTY(renameat);
    ACCOUNT_FILE_CALLS.unlinkat = FAULTY(unlinkat);
    // A failed close has still let the descriptor go, as on Linux.
    ACCOUNT_FILE_CALLS.close = [](int fd) {
        int result = SYSTEM_FILE_CALLS.close(fd);
        if (named_only.erase(fd) != 0) return result;
        return strikes(Call::close) ? fail_with(errno_of(Call::close)) : result;
    };
    ACCOUNT_FILE_CALLS.write = [](int fd, const void* data, std::size_t size) -> ssize_t {
        if (!strikes(Call::write)) return SYSTEM_FILE_CALLS.write(fd, data, size);
        if (fault.call != Call::write || fault.kind == Kind::error) {
            return fail_with(errno_of(Call::write));
        }
        return SYSTEM_FILE_CALLS.write(fd, data, part(size));
    };
    ACCOUNT_FILE_CALLS.pwrite = [](int fd, const void* data, std::size_t size,
                                   off_t offset) -> ssize_t {
        if (!strikes(Call::pwrite)) return SYSTEM_FILE_CALLS.pwrite(fd, data, size, offset);
        if (fault.kind == Kind::error) return fail_with(fault.err);
        return SYSTEM_FILE_CALLS.pwrite(fd, data, part(size), offset);
    };
    ACCOUNT_FILE_CALLS.read = [](int fd, void* data, std::size_t size) -> ssize_t {
        if (!strikes(Call::read)) return SYSTEM_FILE_CALLS.read(fd, data, size);
        if (fault.kind == Kind::error) return fail_with(fault.err);
        return SYSTEM_FILE_CALLS.read(fd, data, part(size));
    };
}

// The first routine the report of a stop names, without its parameters. The
// descriptor's checked close counts as part of the step that closes: an
// optimised build writes it into that step.
std::string first_routine(const std::string& report) {
    std::istringstream lines(report);
    std::string line;
    std::getline(lines, line);  // where
    std::getline(lines, line);  // the message
    while (std::getline(lines, line)) {
        // "  $ADDRESS  routine(parameters)"
        const std::size_t name = line.find("  ", 3);
        if (name == std::string::npos) return "";
        std::string routine = line.substr(name + 2, line.find('(') - name - 2);
        if (routine != "unix_account_file::Descriptor::close_checked") return routine;
    }
    return "";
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

const std::string SAVED_BYTES = le16({990, 990, 10, 10});

class FileFaults : public testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        home_ = fs::current_path();
        char pattern[] = "/tmp/torvane-faults.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::current_path(dir_);
        fs::path file = "acct.dat";
        switch (GetParam().fixture) {
            case Fixture::plain:
                break;
            case Fixture::linked:
                fs::create_directory("keep");
                fs::create_symlink("keep/acct.dat", "acct.dat");
                file = "keep/acct.dat";
                break;
            case Fixture::hard:
                break;
        }
        std::ofstream(file, std::ios::binary) << OLD_BYTES;
        fs::permissions(file, static_cast<fs::perms>(OLD_MODE));
        if (GetParam().fixture == Fixture::hard) fs::create_hard_link(file, "other.dat");
        names_before_ = names();
    }
    void TearDown() override {
        ACCOUNT_FILE_CALLS = SYSTEM_FILE_CALLS;
        fs::current_path(home_);
        fs::remove_all(dir_);
    }

    // The names in the folder and in keep/, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            found.push_back(fs::relative(e.path(), dir_));
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path home_, dir_;
    std::vector<std::string> names_before_;
};

TEST_P(FileFaults, StopNamesTheFailureAndTheAccountFileSurvives) {
    fault = GetParam();
    made = 0;
    struck = false;
    before_struck = false;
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
    if (fault.call == Call::unlinkat) {
        // The one temporary file that could not be removed, and nothing else.
        auto left = names();
        ASSERT_EQ(left.size(), names_before_.size() + 1);
        // The README's name: ".acct.dat." and six letters or digits.
        EXPECT_TRUE(std::regex_match(left.front(), std::regex(R"(\.acct\.dat\.[A-Za-z0-9]{6})")))
            << left.front();
        left.erase(left.begin());
        EXPECT_EQ(left, names_before_);
    } else {
        EXPECT_EQ(names(), names_before_) << "a temporary file was left, or a link was lost";
    }
    const std::string expected = fault.after == After::old ? OLD_BYTES
                                 : fault.after == After::saved
                                     ? SAVED_BYTES
                                     : SAVED_BYTES.substr(0, 3) + OLD_BYTES.substr(3);
    // Every name of the account file holds the same bytes.
    for (const char* name : {"acct.dat", "other.dat", "keep/acct.dat"}) {
        if (fs::exists(dir_ / name)) {
            EXPECT_EQ(file_bytes(dir_ / name), expected) << name;
        }
    }
    EXPECT_TRUE(fault.fixture != Fixture::linked || fs::is_symlink(dir_ / "acct.dat"));
    const auto rows = screen_rows();
    if (*fault.message != '\0') {
        EXPECT_EQ(message, fault.message);
        EXPECT_EQ(first_routine(report), fault.routine) << report;
        return;
    }
    // The run went on past the fault, until the keys ran out.
    EXPECT_EQ(message, "Read past end of file");
    if (!fault.load) {
        // The save was whole, with the old file's mode unless the lookup was
        // told there was no file.
        mode_t mask = umask(0);
        umask(mask);
        auto mode =
            static_cast<mode_t>(fs::status(dir_ / "acct.dat").permissions() & fs::perms::all);
        EXPECT_EQ(mode, fault.err == ENOENT ? (0666 & ~mask) : OLD_MODE);
        EXPECT_EQ(rows[6].substr(0, 2), " 1") << "the hand did not begin";
    } else if (fault.err == ENOENT) {
        // "Not found": the prompt again on a cleared screen.
        EXPECT_EQ(rows[0], std::string("Input account: ").append(65, ' '));
        EXPECT_EQ(rows[1].substr(0, 22), "IF account=x then EXIT");
    } else {
        // Read in pieces, the file loaded whole: the betting shows its money.
        EXPECT_EQ(rows[0].substr(0, 20), "acct: 700 BET: 0    ");
        EXPECT_EQ(TOTAL_COMPUTER + BET_COMPUTER, 1300);
    }
}

std::string case_name(const testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    static const char* const FIXTURES[] = {"", "linked_", "in_place_"};
    std::string name =
        std::string(c.load ? "load_" : "save_") + FIXTURES[static_cast<int>(c.fixture)] +
        (c.before != Call::none ? std::string(call_name(c.before)) + "_fails_" : "") +
        call_name(c.call) + (c.nth > 1 ? std::to_string(c.nth) : "") + "_";
    const std::string err = c.err != 0 ? strerrorname_np(c.err) : "";
    switch (c.kind) {
        case Kind::cut:
            return name + (c.err != 0 ? "always_" + err : "short");
        case Kind::partial:
            return name + "in_pieces";
        case Kind::error:
            break;
    }
    return name + err;
}

INSTANTIATE_TEST_SUITE_P(EveryCall, FileFaults, testing::ValuesIn(CASES), case_name);

}  // namespace
