// The account file on Linux: the file calls of the save and the load, the
// save's temporary file and rename, its rewrite in place, and the rules of
// a shared folder such as /tmp, all relative to one descriptor of the
// working folder.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // O_PATH, a Linux descriptor that only names a folder; S_ISVTX
#endif
#include "accounts/account_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "accounts/unix/file_calls.h"
#include "accounts/unix/file_name.h"
#include "screen/unix/errno_stop.h"

// The save's and the load's own steps, in a namespace of their own rather
// than an unnamed one: the run-time stop's report names a routine by the
// names the program exports, and a step without one would take the name
// of whatever routine lies before it.
namespace unix_account_file {

int system_openat(int dir, const char* name, int flags, mode_t mode) {
    return ::openat(dir, name, flags, mode);
}

constexpr std::size_t FILE_BYTES = ACCOUNT_FILE_BYTES;
// Names tried for a save's temporary file before the save gives up.
constexpr int TEMP_ATTEMPTS = 100;
// Every open: a pipe or a device never holds the game up, a terminal never
// becomes the game's own, and no program the game starts inherits the file.
constexpr int OPEN_FLAGS = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The call, made again for as long as a signal interrupts it: Ctrl-C or a
// hang-up during a file call then ends the game at its next wait, by the
// signal, and never as the run-time stop.
template <typename Call, typename... Args>
auto again(Call call, Args... args) {
    decltype(call(args...)) result;
    do {
        result = call(args...);
    } while (result < 0 && errno == EINTR);
    return result;
}

// A descriptor, closed on every way out of the save or the load; on the
// planned way out its close is checked.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ACCOUNT_FILE_CALLS.close(fd_);
    }
    void reset(int fd) { fd_ = fd; }
    int get() const { return fd_; }
    // Closes it now; a failure is the run-time stop. Linux lets the
    // descriptor go even when a signal interrupts the close: no second try.
    void close_checked() {
        int fd = fd_;
        fd_ = -1;
        if (ACCOUNT_FILE_CALLS.close(fd) != 0 && errno != EINTR) io_error(errno);
    }

  private:
    int fd_ = -1;
};

// The working folder, opened once for a whole save or load: every name is
// looked up relative to it, so a link swapped into the path above it
// changes nothing once the game runs, and it is the folder flushed.
struct Folder {
    Descriptor fd;
    struct stat info {};
    bool flushable = true;
};

void open_folder(Folder& folder) {
    int fd = again(ACCOUNT_FILE_CALLS.openat, AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | OPEN_FLAGS,
                   mode_t{0});
    if (fd < 0 && errno == EACCES) {
        // A folder that may be written but not read: a descriptor that only
        // names it still serves the calls relative to it, but cannot be flushed.
        fd = again(ACCOUNT_FILE_CALLS.openat, AT_FDCWD, ".", O_PATH | O_DIRECTORY | OPEN_FLAGS,
                   mode_t{0});
        folder.flushable = false;
    }
    if (fd < 0) io_error(errno);
    folder.fd.reset(fd);
    if (ACCOUNT_FILE_CALLS.fstat(fd, &folder.info) != 0) io_error(errno);
}

bool sticky(const Folder& folder) {
    return (folder.info.st_mode & S_ISVTX) != 0;
}

// The kernel's protected_symlinks rule, kept whatever the system's setting:
// in a sticky folder that others may write (such as /tmp), a symbolic link
// is followed only when it is the user's own or the folder owner's. Anyone
// may plant a link there; following theirs would let them choose the file
// the game writes, creates or shows, with the game's rights.
bool may_follow(const Folder& folder, const struct stat& link, uid_t me) {
    const bool shared = sticky(folder) && (folder.info.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == me || link.st_uid == folder.info.st_uid;
}

// The kernel's protected_regular=2 rule: in a sticky folder that others or
// the folder's group may write, an existing file is written only when it is
// the user's own or the folder owner's. Anyone there may have put a file of
// theirs under the account's name for the game to fill.
bool guards_files(const Folder& folder) {
    return sticky(folder) && (folder.info.st_mode & (S_IWOTH | S_IWGRP)) != 0;
}

// The account file is a symbolic link: the open that follows none gave
// ELOOP. Opens it through the link, the kernel following it, where the rule
// above allows; "Access denied" where it does not. -1 with errno set when
// the open fails (ENOENT: the link leads nowhere, and nothing is created).
int open_through_link(const Folder& folder, const char* name, int access) {
    struct stat link {};
    if (again(ACCOUNT_FILE_CALLS.fstatat, folder.fd.get(), name, &link, AT_SYMLINK_NOFOLLOW) != 0) {
        return -1;
    }
    // Anything but a link here now was put in its place since the open:
    // refused rather than looked at again.
    if (!S_ISLNK(link.st_mode) || !may_follow(folder, link, ACCOUNT_FILE_CALLS.geteuid())) {
        io_error(EACCES);
    }
    // Between that look and this open nobody else can put another link in
    // its place: in a sticky folder only an entry's owner, the folder's owner
    // and root may rename or remove it, and this link is the user's or the
    // folder owner's. In any other folder every link may be followed.
    return again(ACCOUNT_FILE_CALLS.openat, folder.fd.get(), name, access | OPEN_FLAGS, mode_t{0});
}

// The letters of the next temporary name, from a source seeded once.
std::string next_temp_letters() {
    static uint64_t state =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<uint64_t>(::getpid()) << 32) ^ reinterpret_cast<uintptr_t>(&state);
    return temp_name_letters(state);
}

// A temporary file of this save's own in the working folder, removed on
// every way out unless it has become the account file.
struct TempFile {
    int dir = -1;
    std::string name{};
    ~TempFile() {
        if (!name.empty()) ACCOUNT_FILE_CALLS.unlinkat(dir, name.c_str(), 0);
    }
};

// Creates the temporary file: the prefix and six letters or digits, made
// only if no entry of any kind has that name, as mkstemp does. -1 with errno
// set when it cannot be made.
int create_temp(const std::string& prefix, mode_t mode, TempFile& temp) {
    for (int attempt = 0; attempt < TEMP_ATTEMPTS; ++attempt) {
        const std::string name = prefix + next_temp_letters();
        int fd = again(ACCOUNT_FILE_CALLS.openat, temp.dir, name.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | OPEN_FLAGS, mode);
        if (fd >= 0) temp.name = name;
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes the bytes to a temporary file in the working folder, flushes it,
// gives it the owner, group and mode of `old` (the account file as it
// stands, or none for a new one), renames it over the account file and
// flushes the folder. False, with nothing left behind, where the new file
// cannot have the old one's owner and `may_fall_back`: the caller then
// rewrites the old file in place.
bool replace(const Folder& folder, const std::string& name, const unsigned char* bytes,
             const struct stat* old, bool may_fall_back) {
    TempFile temp{folder.fd.get()};
    Descriptor fd(create_temp(save_temp_prefix(name), old != nullptr ? 0600 : 0666, temp));
    if (fd.get() < 0) io_error(errno);
    std::size_t written = 0;
    while (written < FILE_BYTES) {
        ssize_t n =
            again(ACCOUNT_FILE_CALLS.write, fd.get(), bytes + written, FILE_BYTES - written);
        if (n < 0) io_error(errno);
        // A write that takes nothing means the disk is full.
        if (n == 0) io_error(ENOSPC);
        written += static_cast<std::size_t>(n);
    }
    if (old != nullptr) {
        // The owner first: a change of owner takes away the set-id bits of the mode.
        if (ACCOUNT_FILE_CALLS.fchown(fd.get(), old->st_uid, old->st_gid) != 0) {
            if (errno != EPERM || !may_fall_back) io_error(errno);
            return false;
        }
        if (ACCOUNT_FILE_CALLS.fchmod(fd.get(), old->st_mode & 07777) != 0) io_error(errno);
    }
    if (again(ACCOUNT_FILE_CALLS.fsync, fd.get()) != 0) io_error(errno);
    fd.close_checked();
    if (ACCOUNT_FILE_CALLS.renameat(temp.dir, temp.name.c_str(), temp.dir, name.c_str()) != 0) {
        io_error(errno);
    }
    temp.name.clear();  // it is the account file now
    if (!folder.flushable) return true;
    // A file system that cannot flush a folder keeps its renames its own way.
    if (again(ACCOUNT_FILE_CALLS.fsync, temp.dir) != 0 && errno != EINVAL) io_error(errno);
    return true;
}

// Rewrites the open account file where it stands, which keeps its links,
// owner, group and mode: all 8 bytes in one write at its start, which a
// kill cannot tear, then the file cut to 8 bytes and flushed.
void rewrite_in_place(Descriptor& file, const unsigned char* bytes) {
    ssize_t n = again(ACCOUNT_FILE_CALLS.pwrite, file.get(), bytes, FILE_BYTES, off_t{0});
    if (n < 0) io_error(errno);
    // Only a full disk takes part of 8 bytes.
    if (static_cast<std::size_t>(n) != FILE_BYTES) io_error(ENOSPC);
    if (again(ACCOUNT_FILE_CALLS.ftruncate, file.get(), static_cast<off_t>(FILE_BYTES)) != 0) {
        io_error(errno);
    }
    if (again(ACCOUNT_FILE_CALLS.fsync, file.get()) != 0) io_error(errno);
    file.close_checked();
}

// Writes the account file: the decisions of the save, each taken from fstat
// of the descriptor that is then written.
void save(const Folder& folder, const std::string& name, const unsigned char* bytes) {
    const int dir = folder.fd.get();
    int fd = again(ACCOUNT_FILE_CALLS.openat, dir, name.c_str(), O_WRONLY | O_NOFOLLOW | OPEN_FLAGS,
                   mode_t{0});
    // ELOOP from an open that follows no link: the name is a symbolic link.
    const bool linked = fd < 0 && errno == ELOOP;
    if (linked) fd = open_through_link(folder, name.c_str(), O_WRONLY);
    if (fd < 0) {
        // No account file yet: a new one, made by the rename, which puts a
        // file of the game's own under the name. A link that leads nowhere
        // creates nothing: "File not found".
        if (errno == ENOENT && !linked) {
            replace(folder, name, bytes, nullptr, false);
            return;
        }
        // A pipe that nothing reads is no account file.
        io_error(errno == ENXIO ? EACCES : errno);
    }
    Descriptor file(fd);
    struct stat info {};
    if (ACCOUNT_FILE_CALLS.fstat(fd, &info) != 0) io_error(errno);
    // Only a plain file is an account file. A pipe or a device under its
    // name, or where its link leads, is left as it is: a rename would put a
    // file in its place.
    if (!S_ISREG(info.st_mode)) io_error(S_ISDIR(info.st_mode) ? EISDIR : EACCES);
    // A link is written through, where it leads: nothing is made or renamed
    // in the target's folder.
    if (linked) return rewrite_in_place(file, bytes);
    const uid_t me = ACCOUNT_FILE_CALLS.geteuid();
    const bool hard_linked = info.st_nlink > 1;
    if (guards_files(folder)) {
        if (info.st_uid != me && info.st_uid != folder.info.st_uid) io_error(EACCES);
        // Anyone there may have given the file its other name, to a file of
        // theirs they could not write themselves: it is never written in
        // place there. The rename gives this name a file of its own and
        // leaves the other names as they were; where the new file cannot
        // have the old one's owner and group, "Access denied".
        if (hard_linked) {
            replace(folder, name, bytes, &info, false);
            file.close_checked();
            return;
        }
    }
    // A rename would give a second hard link's name, or another's file, a
    // file of this process's own; in a folder that cannot be flushed, a
    // rename would not be sure to outlast a power cut, while the file's own
    // flush makes sure of a write in place.
    if (hard_linked || (me != 0 && info.st_uid != me) || !folder.flushable) {
        return rewrite_in_place(file, bytes);
    }
    if (!replace(folder, name, bytes, &info, true)) return rewrite_in_place(file, bytes);
    file.close_checked();
}

}  // namespace unix_account_file

using namespace unix_account_file;

const AccountFileCalls SYSTEM_FILE_CALLS = {
    system_openat, ::read,  ::write, ::pwrite,  ::ftruncate, ::fsync,    ::fchmod,
    ::fchown,      ::close, ::fstat, ::fstatat, ::renameat,  ::unlinkat, ::geteuid};
AccountFileCalls ACCOUNT_FILE_CALLS = SYSTEM_FILE_CALLS;

bool account_name_allowed(const Text& name) {
    // A '/' would reach outside the working folder.
    return name.find('/') == Text::npos;
}

void write_account_file(const Text& file_name, const AccountBytes& bytes) {
    const std::string name = system_file_name(file_name);
    Folder folder;
    open_folder(folder);
    save(folder, name, bytes);
    folder.fd.close_checked();
}

bool read_account_file(const Text& file_name, AccountBytes& bytes, std::size_t& got) {
    const std::string name = system_file_name(file_name);
    Folder folder;
    open_folder(folder);
    int fd = again(ACCOUNT_FILE_CALLS.openat, folder.fd.get(), name.c_str(),
                   O_RDONLY | O_NOFOLLOW | OPEN_FLAGS, mode_t{0});
    if (fd < 0 && errno == ELOOP) fd = open_through_link(folder, name.c_str(), O_RDONLY);
    if (fd < 0) {
        // No file of that name, or a link that leads nowhere: not found.
        if (errno == ENOENT || errno == ENOTDIR) return false;
        io_error(errno);
    }
    Descriptor file(fd);
    struct stat info {};
    if (ACCOUNT_FILE_CALLS.fstat(fd, &info) != 0) io_error(errno);
    // Only a plain file is an account: a folder, a pipe or a device of that
    // name is none.
    const bool account = S_ISREG(info.st_mode);
    got = 0;
    while (account && got < FILE_BYTES) {
        ssize_t n = again(ACCOUNT_FILE_CALLS.read, fd, bytes + got, FILE_BYTES - got);
        if (n < 0) io_error(errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    file.close_checked();
    folder.fd.close_checked();
    return account;
}
