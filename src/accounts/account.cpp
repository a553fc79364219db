// The account file: 8 bytes, four little-endian 16-bit values (the player's
// money, the computer's money, the player's stake, the computer's stake),
// saved at the start of every hand and read when an account is loaded.
#include "accounts/account.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "rules/game.h"
#include "screen/console.h"
#include "shell/state.h"

namespace {

int system_open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
int system_stat(const char* path, struct stat* info) {
    return ::stat(path, info);
}
int system_lstat(const char* path, struct stat* info) {
    return ::lstat(path, info);
}
int system_access(const char* path, int how) {
    return ::faccessat(AT_FDCWD, path, how, AT_EACCESS);
}

constexpr std::size_t FILE_BYTES = 8;

// A name that would reach outside the working directory.
bool leaves_directory(const Text& name) {
    return name.find('/') != Text::npos;
}

// The mode a plain create of the account file would give: an existing file
// keeps its own, a new one gets 0666 less the umask. As a plain create would,
// it fails on an existing file that may not be written, so that the rename
// never replaces one. A lookup that fails for any reason but a missing file
// is a failed file operation like any other.
mode_t plain_create_mode(const Text& name) {
    struct stat info {};
    if (ACCOUNT_FILE_CALLS.stat(name.c_str(), &info) == 0) {
        if (S_ISREG(info.st_mode)) {
            if (ACCOUNT_FILE_CALLS.access(name.c_str(), W_OK) != 0) io_error(errno);
            return info.st_mode & 07777;
        }
    } else if (errno != ENOENT) {
        io_error(errno);
    }
    // A new file: the create itself takes the umask away.
    return 0666;
}

// Whether the working directory holds a file of this name. A missing name is
// no error; any other failure of the test is.
bool file_exists(const Text& name) {
    struct stat info {};
    // Only a plain file is an account: a folder is none, and a pipe or a
    // device of that name would hold the load up forever.
    if (ACCOUNT_FILE_CALLS.stat(name.c_str(), &info) == 0) return S_ISREG(info.st_mode);
    if (errno == ENOENT || errno == ENOTDIR) return false;
    io_error(errno);
}

// Reads one 16-bit value; a file that ends first is "Read past end of file".
int16_t read_value(int fd) {
    unsigned char bytes[2];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = ACCOUNT_FILE_CALLS.read(fd, bytes + got, sizeof bytes - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ACCOUNT_FILE_CALLS.close(fd);
            io_error(err);
        }
        if (n == 0) {
            ACCOUNT_FILE_CALLS.close(fd);
            run_error(ERR_READ_PAST_END);
        }
        got += static_cast<std::size_t>(n);
    }
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

}  // namespace

const AccountFileCalls SYSTEM_FILE_CALLS = {system_open,  ::read,     ::write,       ::pwrite,
                                            ::ftruncate,  ::fsync,    ::fchmod,      ::fchown,
                                            ::close,      ::rename,   ::unlink,      system_stat,
                                            system_lstat, ::readlink, system_access, ::geteuid};
AccountFileCalls ACCOUNT_FILE_CALLS = SYSTEM_FILE_CALLS;

Text save_temp_prefix(const Text& file_name) {
    // Hidden beside the account file, within the length a file name may have.
    Text name = ".";
    name.append(file_name, 0, TEXT_LIMIT - 8);
    name.append(".");
    return name;
}

void SAVE() {
    const Text temp = save_temp_prefix(SAVE_NAME) + "tmp000";
    unsigned char bytes[FILE_BYTES];
    const int16_t values[] = {TOTAL_PLAYER, TOTAL_COMPUTER, BET_PLAYER, BET_COMPUTER};
    for (std::size_t i = 0; i < 4; ++i) {
        auto v = static_cast<uint16_t>(values[i]);
        bytes[2 * i] = static_cast<unsigned char>(v & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
    }

    int fd = -1;
    // Any failure: the temporary file goes, the account file stays as it was.
    auto fail = [&](int err) {
        if (fd >= 0) ACCOUNT_FILE_CALLS.close(fd);
        ACCOUNT_FILE_CALLS.unlink(temp.c_str());
        io_error(err);
    };

    const mode_t mode = plain_create_mode(SAVE_NAME);
    fd = ACCOUNT_FILE_CALLS.open(temp.c_str(),
                                 O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    // Nothing of ours exists yet when the create fails, so nothing is removed.
    if (fd < 0) io_error(errno);
    std::size_t written = 0;
    while (written < FILE_BYTES) {
        ssize_t n = ACCOUNT_FILE_CALLS.write(fd, bytes + written, FILE_BYTES - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno);
        // A write that takes nothing means the disk is full.
        if (n == 0) fail(ENOSPC);
        written += static_cast<std::size_t>(n);
    }
    if (mode != 0666 && ACCOUNT_FILE_CALLS.fchmod(fd, mode) != 0) fail(errno);
    if (ACCOUNT_FILE_CALLS.fsync(fd) != 0) fail(errno);
    int closing = fd;
    fd = -1;
    if (ACCOUNT_FILE_CALLS.close(closing) != 0) fail(errno);
    if (ACCOUNT_FILE_CALLS.rename(temp.c_str(), SAVE_NAME.c_str()) != 0) fail(errno);
}

void NEWGAME_INIT() {
    for (;;) {
        clear_screen();
        write_text("Input account: (length<=8)(account <> x)");
        ACCOUNT = read_line();
        if (ACCOUNT.empty() || ACCOUNT.size() > 8 || ACCOUNT == "x" || leaves_directory(ACCOUNT)) {
            continue;
        }
        break;
    }
    store(TOTAL_PLAYER, 1000);
    store(TOTAL_COMPUTER, 1000);
    store(BET_PLAYER, 0);
    store(BET_COMPUTER, 0);
    SAVE_NAME = join(ACCOUNT, ".dat");
}

void LOADGAME() {
    for (;;) {
        clear_screen();
        goto_xy(1, 2);
        write_text("IF account=x then EXIT");
        goto_xy(1, 1);
        write_text("Input account: ");
        ACCOUNT = read_line();
        if (ACCOUNT == "x") end_program();
        if (!leaves_directory(ACCOUNT) && file_exists(join(ACCOUNT, ".dat"))) break;
    }
    const Text name = join(ACCOUNT, ".dat");
    int fd = ACCOUNT_FILE_CALLS.open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) io_error(errno);
    TOTAL_PLAYER = read_value(fd);
    TOTAL_COMPUTER = read_value(fd);
    BET_PLAYER = read_value(fd);
    BET_COMPUTER = read_value(fd);
    if (ACCOUNT_FILE_CALLS.close(fd) != 0) io_error(errno);
    SAVE_NAME = name;
    GAME();
}
