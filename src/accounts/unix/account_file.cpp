// The account file on Linux: the file calls of the save and the load, the
// save's temporary file and rename, and its rewrite in place.
#include "accounts/account_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "accounts/unix/file_calls.h"
#include "screen/unix/errno_stop.h"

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

constexpr std::size_t FILE_BYTES = ACCOUNT_FILE_BYTES;
// Links followed from the account file to the file a save replaces, as the
// system follows them.
constexpr int LINK_LIMIT = 40;
// Names tried for a save's temporary file before the save gives up.
constexpr int TEMP_ATTEMPTS = 100;

// The file a save replaces: the account file, or the file its symbolic links
// lead to, as a plain rewrite would write through them.
struct Target {
    std::string path;
    bool linked = false;  // reached through a link
    bool exists = false;
    struct stat info {};
};

// The part of a path up to its last '/', or nothing.
std::string folder_part(const std::string& path) {
    return path.substr(0, path.rfind('/') + 1);
}

Target find_target(const Text& name) {
    Target t{name};
    for (int links = 0;; ++links) {
        if (ACCOUNT_FILE_CALLS.lstat(t.path.c_str(), &t.info) != 0) {
            if (errno != ENOENT) io_error(errno);
            return t;
        }
        if (!S_ISLNK(t.info.st_mode)) {
            t.exists = true;
            return t;
        }
        if (links == LINK_LIMIT) io_error(ELOOP);
        char to[PATH_MAX];
        ssize_t n = ACCOUNT_FILE_CALLS.readlink(t.path.c_str(), to, sizeof to);
        if (n < 0) io_error(errno);
        if (n == 0) io_error(ENOENT);
        if (static_cast<std::size_t>(n) == sizeof to) io_error(ENAMETOOLONG);
        // A relative target counts from the link's own folder.
        t.path = to[0] == '/' ? std::string(to, n) : folder_part(t.path).append(to, n);
        t.linked = true;
    }
}

// The draws that make temporary names: a source of the save's own, so that
// the game's random source (and a test's script of it) is left alone.
uint64_t next_name_draw() {
    static uint64_t state =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<uint64_t>(::getpid()) << 32) ^ reinterpret_cast<uintptr_t>(&state);
    // splitmix64
    uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// Creates a temporary file of this save's own: the prefix and six letters or
// digits, made only if no entry of any kind has that name, as mkstemp does.
// -1 with errno set when it cannot be made; `name` holds what was tried.
int create_temp(const std::string& prefix, mode_t mode, std::string& name) {
    static const char SYMBOLS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < TEMP_ATTEMPTS; ++attempt) {
        name = prefix;
        uint64_t draw = next_name_draw();
        for (int i = 0; i < 6; ++i, draw /= 62) name += SYMBOLS[draw % 62];
        int fd = ACCOUNT_FILE_CALLS.open(
            name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes the bytes to a temporary file beside the target, flushes it, gives
// it the old file's owner, group and mode, renames it over the target and
// flushes the folder. False, with nothing left behind, where the new file
// cannot have what the old one has: the caller then rewrites in place.
bool replace(const Target& t, const unsigned char* bytes) {
    const bool keep = t.exists;
    // The folder is opened before anything changes, so that failing to open
    // it leaves all as it was; it is flushed once the rename is made. A
    // folder that may be written but not read cannot be opened to be flushed.
    const std::string folder = folder_part(t.path);
    int dir = ACCOUNT_FILE_CALLS.open(folder.empty() ? "." : folder.c_str(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir < 0 && errno != EACCES) io_error(errno);
    std::string temp;
    int fd = create_temp(folder + save_temp_prefix(t.path.substr(folder.size())),
                         keep ? 0600 : 0666, temp);
    // Any failure: the temporary file goes, the target stays as it was.
    auto give_up = [&] {
        if (fd >= 0) ACCOUNT_FILE_CALLS.close(fd);
        if (!temp.empty()) ACCOUNT_FILE_CALLS.unlink(temp.c_str());
        if (dir >= 0) ACCOUNT_FILE_CALLS.close(dir);
    };
    auto fail = [&](int err) {
        give_up();
        io_error(err);
    };
    if (fd < 0) {
        int err = errno;
        temp.clear();  // nothing of ours was made
        // A link's target in a folder the game may not write, the file itself
        // writable: it is written where it is.
        if (keep && t.linked && (err == EACCES || err == EPERM)) {
            give_up();
            return false;
        }
        fail(err);
    }
    // In a folder that cannot be flushed, a rename would not be sure to
    // outlast a power cut: an existing file is written where it stands,
    // which its own flush makes sure of. A new one is made by the rename.
    if (dir < 0 && keep) {
        give_up();
        return false;
    }
    std::size_t written = 0;
    while (written < FILE_BYTES) {
        ssize_t n = ACCOUNT_FILE_CALLS.write(fd, bytes + written, FILE_BYTES - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno);
        // A write that takes nothing means the disk is full.
        if (n == 0) fail(ENOSPC);
        written += static_cast<std::size_t>(n);
    }
    if (keep) {
        // The owner first: a change of owner takes away the set-id bits of the mode.
        if (ACCOUNT_FILE_CALLS.fchown(fd, t.info.st_uid, t.info.st_gid) != 0) {
            if (errno != EPERM) fail(errno);
            give_up();
            return false;
        }
        if (ACCOUNT_FILE_CALLS.fchmod(fd, t.info.st_mode & 07777) != 0) fail(errno);
    }
    if (ACCOUNT_FILE_CALLS.fsync(fd) != 0) fail(errno);
    int closing = fd;
    fd = -1;
    if (ACCOUNT_FILE_CALLS.close(closing) != 0) fail(errno);
    if (ACCOUNT_FILE_CALLS.rename(temp.c_str(), t.path.c_str()) != 0) fail(errno);
    temp.clear();  // it is the account file now
    if (dir < 0) return true;
    // A file system that cannot flush a folder keeps its renames its own way.
    if (ACCOUNT_FILE_CALLS.fsync(dir) != 0 && errno != EINVAL) fail(errno);
    if (ACCOUNT_FILE_CALLS.close(dir) != 0) io_error(errno);
    return true;
}

// Rewrites the target where it stands, which keeps its links, owner, group
// and mode: all 8 bytes in one write at its start, which a kill cannot tear,
// then the file cut to 8 bytes and flushed.
void rewrite_in_place(const Target& t, const unsigned char* bytes) {
    int fd = ACCOUNT_FILE_CALLS.open(t.path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) io_error(errno);
    auto fail = [&](int err) {
        ACCOUNT_FILE_CALLS.close(fd);
        io_error(err);
    };
    ssize_t n;
    do {
        n = ACCOUNT_FILE_CALLS.pwrite(fd, bytes, FILE_BYTES, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) fail(errno);
    // Only a full disk takes part of 8 bytes.
    if (static_cast<std::size_t>(n) != FILE_BYTES) fail(ENOSPC);
    if (ACCOUNT_FILE_CALLS.ftruncate(fd, FILE_BYTES) != 0) fail(errno);
    if (ACCOUNT_FILE_CALLS.fsync(fd) != 0) fail(errno);
    if (ACCOUNT_FILE_CALLS.close(fd) != 0) io_error(errno);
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

}  // namespace

const AccountFileCalls SYSTEM_FILE_CALLS = {system_open,  ::read,     ::write,       ::pwrite,
                                            ::ftruncate,  ::fsync,    ::fchmod,      ::fchown,
                                            ::close,      ::rename,   ::unlink,      system_stat,
                                            system_lstat, ::readlink, system_access, ::geteuid};
AccountFileCalls ACCOUNT_FILE_CALLS = SYSTEM_FILE_CALLS;

bool account_name_allowed(const Text& name) {
    // A '/' would reach outside the working folder.
    return name.find('/') == Text::npos;
}

void write_account_file(const Text& file_name, const AccountBytes& bytes) {
    const Target target = find_target(file_name);
    // Only a plain file is an account file. A folder, a pipe or a device
    // under its name, or where its links lead, is left as it is: a rename
    // would put a file in its place, and a pipe would hold the save up.
    if (target.exists && !S_ISREG(target.info.st_mode)) {
        io_error(S_ISDIR(target.info.st_mode) ? EISDIR : EACCES);
    }
    if (target.exists) {
        // As a plain create would, the save fails on a file that may not be
        // written, so that the rename never replaces one.
        if (ACCOUNT_FILE_CALLS.access(target.path.c_str(), W_OK) != 0) io_error(errno);
        // A rename would give a second hard link's name, or another's file, a
        // new file of this process's own.
        const uid_t me = ACCOUNT_FILE_CALLS.geteuid();
        if (target.info.st_nlink > 1 || (me != 0 && target.info.st_uid != me)) {
            rewrite_in_place(target, bytes);
            return;
        }
    }
    if (!replace(target, bytes)) rewrite_in_place(target, bytes);
}

bool read_account_file(const Text& file_name, AccountBytes& bytes, std::size_t& got) {
    if (!file_exists(file_name)) return false;
    int fd = ACCOUNT_FILE_CALLS.open(file_name.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) io_error(errno);
    got = 0;
    while (got < FILE_BYTES) {
        ssize_t n = ACCOUNT_FILE_CALLS.read(fd, bytes + got, FILE_BYTES - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ACCOUNT_FILE_CALLS.close(fd);
            io_error(err);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (ACCOUNT_FILE_CALLS.close(fd) != 0) io_error(errno);
    return true;
}
