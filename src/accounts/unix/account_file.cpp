// The account file on Linux: the file calls of the save and the load, the
// way from the working folder to the file, walked one entry at a time and
// judged at every step, the save's temporary file and rename in the working
// folder, and its rewrite in place.
#ifndef _GNU_SOURCE
// O_PATH, a Linux descriptor that only names an entry, is no part of POSIX:
// asked for here, where it is used, also in a build that defines none.
#define _GNU_SOURCE
#endif
#include "accounts/account_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
// Every step of the way to the file: a descriptor that only names the entry,
// whatever it is, opening no file or device and following no link.
constexpr int STEP_FLAGS = O_PATH | O_NOFOLLOW | O_CLOEXEC;
// Several games may save one account at once: where another's rename
// replaced the file between the step that found it and its open, the way is
// walked again, up to this many times in all.
constexpr int WALK_ATTEMPTS = 100;
// Links followed on one way at most, as by the kernel's own lookups.
constexpr int LINK_LIMIT = 40;
// How long an open waits for another program to give up its lease on the
// file, and the pause between its tries.
constexpr auto LEASE_WAIT = std::chrono::milliseconds(250);
constexpr long LEASE_PAUSE_NS = 10'000'000;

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
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ACCOUNT_FILE_CALLS.close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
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

// Who may change a folder's entries, which decides what in it is trusted:
// an entry that anyone else may put there or swap could lead the game to a
// file of their choosing, to write, create or show with the game's rights.
enum class Kind {
    // The user's or root's, writable by no one else: every entry is trusted.
    private_folder,
    // The user's or root's, sticky and writable by its group or by others,
    // as /tmp: only an entry of the user or root, which nobody else may
    // rename or remove there, is trusted, and no link: anyone who may write
    // some other folder can move a link of the user's or root's from there
    // into this one, and nothing tells it from one its owner put here.
    shared_folder,
    // Any other, such as another user's folder or one that others may write
    // without the sticky bit: nothing in it is trusted.
    foreign_folder,
};

bool users_or_roots(uid_t owner, uid_t me) {
    return owner == me || owner == 0;
}

Kind kind_of(const struct stat& folder, uid_t me) {
    if (!users_or_roots(folder.st_uid, me)) return Kind::foreign_folder;
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) == 0) return Kind::private_folder;
    return (folder.st_mode & S_ISVTX) != 0 ? Kind::shared_folder : Kind::foreign_folder;
}

bool trusted(Kind folder, const struct stat& entry, uid_t me) {
    return folder == Kind::private_folder ||
           (folder == Kind::shared_folder && users_or_roots(entry.st_uid, me));
}

// Where the account file's name leads: the end of the way from the working
// folder, walked one entry at a time by walk().
struct Way {
    // too_long: a link led to a name longer than the file system takes.
    enum End { found, none, refused, too_long } end = none;
    Descriptor own_folder{};           // the folder that holds the entry, when not the working one
    int folder = -1;                   // that folder's descriptor
    Kind kind = Kind::foreign_folder;  // and what its entries are worth
    std::string name{};                // the entry's name in that folder
    struct stat info {};               // of the entry found
    bool linked = false;               // the way followed a link
    bool trusted = true;               // nobody but the user and root could change any step of it
};

// Puts the parts of a link's target in front of those still to walk, which
// are kept with the next one last. A target that ends in '/' must be a folder.
void put_ahead(std::vector<std::string>& parts, const std::string& target) {
    std::vector<std::string> ahead;
    std::size_t at = 0;
    while (at < target.size()) {
        std::size_t end = target.find('/', at);
        if (end == std::string::npos) end = target.size();
        if (end > at) ahead.push_back(target.substr(at, end - at));
        at = end + 1;
    }
    if (target.back() == '/') ahead.emplace_back(".");
    parts.insert(parts.end(), ahead.rbegin(), ahead.rend());
}

// Walks from the working folder to the entry `name` leads to, one entry at a
// time: each is named by a descriptor of its own that follows no link,
// relative to the folder before it, and judged by fstat of that descriptor.
// A link is read on its own descriptor and followed only when it stands in a
// private folder, is the user's or root's and has one name, and then only
// through private or shared folders to trusted entries: another user's link
// anywhere on the way, or any link in a folder someone else may write (where
// they may have moved it in), would let them choose the file. The kernel's
// protected_symlinks rule looks only at the last link of a path, and is not
// relied on. At most 40 links are followed, as by the kernel. A ".." is
// judged as an entry of the folder it leaves, owned by the folder it leads
// to.
void walk(const Folder& work, const std::string& name, Way& way) {
    const uid_t me = ACCOUNT_FILE_CALLS.geteuid();
    std::vector<std::string> parts = {name};
    struct stat folder_info = work.info;
    way.folder = work.fd.get();
    int links = 0;
    while (!parts.empty()) {
        const std::string part = std::move(parts.back());
        parts.pop_back();
        const bool last = parts.empty();
        way.kind = kind_of(folder_info, me);
        way.name = part;
        if (way.linked && way.kind == Kind::foreign_folder) {
            way.end = Way::refused;
            return;
        }
        if (part == "." && !last) continue;
        int fd = again(ACCOUNT_FILE_CALLS.openat, way.folder, part.c_str(), STEP_FLAGS, mode_t{0});
        if (fd < 0) {
            if (errno == ENAMETOOLONG && way.linked) {
                way.end = Way::too_long;
                return;
            }
            if (errno != ENOENT) io_error(errno);
            way.end = Way::none;
            return;
        }
        Descriptor entry(fd);
        struct stat info {};
        if (ACCOUNT_FILE_CALLS.fstat(fd, &info) != 0) io_error(errno);
        const bool step_trusted = trusted(way.kind, info, me);
        way.trusted = way.trusted && step_trusted;
        if (S_ISLNK(info.st_mode)) {
            if (way.kind != Kind::private_folder || !users_or_roots(info.st_uid, me) ||
                info.st_nlink != 1 || ++links > LINK_LIMIT) {
                way.end = Way::refused;
                return;
            }
            char target[PATH_MAX];
            ssize_t n = again(ACCOUNT_FILE_CALLS.readlinkat, fd, "", target, sizeof target);
            if (n < 0) io_error(errno);
            way.linked = true;
            // A target longer than any path cannot be followed; an empty one leads nowhere.
            if (static_cast<std::size_t>(n) >= sizeof target) {
                way.end = Way::refused;
                return;
            }
            if (n == 0) {
                way.end = Way::none;
                return;
            }
            const std::string to(target, static_cast<std::size_t>(n));
            put_ahead(parts, to);
            if (to.front() == '/') {
                int root = again(ACCOUNT_FILE_CALLS.openat, AT_FDCWD, "/", STEP_FLAGS | O_DIRECTORY,
                                 mode_t{0});
                if (root < 0) io_error(errno);
                way.own_folder = Descriptor(root);
                way.folder = root;
                if (ACCOUNT_FILE_CALLS.fstat(root, &folder_info) != 0) io_error(errno);
            }
            continue;
        }
        if (way.linked && !step_trusted) {
            way.end = Way::refused;
            return;
        }
        if (last) {
            way.end = Way::found;
            way.info = info;
            return;
        }
        // Anything but a folder in the middle of the way: it leads nowhere.
        if (!S_ISDIR(info.st_mode)) {
            way.end = Way::none;
            return;
        }
        way.own_folder = std::move(entry);
        way.folder = way.own_folder.get();
        folder_info = info;
    }
}

// How an open of the entry a way found went.
enum class Opened {
    yes,
    no,       // errno set: ENOENT when it has gone, EACCES when a lease is kept
    changed,  // another entry stands under its name since, as after another game's save
};

// Opens the entry the way found, to read or write it: relative to the folder
// that holds it and following no link, so that it is that very entry or
// nothing. Another program's lease on the file is waited for a moment.
Opened open_found(const Way& way, int access, Descriptor& file, struct stat& info) {
    const auto give_up = std::chrono::steady_clock::now() + LEASE_WAIT;
    int fd;
    for (;;) {
        fd = again(ACCOUNT_FILE_CALLS.openat, way.folder, way.name.c_str(),
                   access | O_NOFOLLOW | OPEN_FLAGS, mode_t{0});
        // The open has asked the lease's holder to let go: it has a moment to.
        if (fd >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK) ||
            std::chrono::steady_clock::now() >= give_up) {
            break;
        }
        const timespec pause{0, LEASE_PAUSE_NS};
        nanosleep(&pause, nullptr);
    }
    if (fd < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) errno = EACCES;
        // A link, or a pipe or socket that nothing reads, in its place.
        return errno == ELOOP || errno == ENXIO ? Opened::changed : Opened::no;
    }
    file.reset(fd);
    if (ACCOUNT_FILE_CALLS.fstat(fd, &info) != 0) io_error(errno);
    return info.st_dev == way.info.st_dev && info.st_ino == way.info.st_ino ? Opened::yes
                                                                            : Opened::changed;
}

// The letters of the next temporary name, from a source seeded once.
std::string next_temp_letters() {
    static uint64_t state =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<uint64_t>(::getpid()) << 32) ^ reinterpret_cast<uintptr_t>(&state);
    return temp_name_letters(state);
}

// Whether `name` in the folder `dir` is, itself and not through a link, the
// file `file` describes.
bool holds(int dir, const std::string& name, const struct stat& file) {
    struct stat now {};
    return ACCOUNT_FILE_CALLS.fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           now.st_dev == file.st_dev && now.st_ino == file.st_ino;
}

// A temporary file of this save's own in the working folder, removed on
// every way out unless it has become the account file. Whoever owns the
// folder may have put something else under its name: that is theirs, and
// stays.
struct TempFile {
    int dir = -1;
    std::string name{};
    struct stat info {};
    ~TempFile() {
        if (!name.empty() && (info.st_ino == 0 || holds(dir, name, info))) {
            ACCOUNT_FILE_CALLS.unlinkat(dir, name.c_str(), 0);
        }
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

// What a replacement does where the new file cannot be given the old one's
// owner and group.
enum class Unowned {
    in_place,  // nothing: the caller rewrites the old file in place
    // it stays the game's own. The old file may be one that another put
    // under the name, such as a second name of any file: the new one never
    // takes its set-id bits, owned or not.
    kept,
};

// Writes the bytes to a temporary file in the working folder, flushes it,
// gives it the owner, group and mode of `old` (the account file as it
// stands, or none for a new one), renames it over the account file and
// flushes the folder. False, with nothing left behind, where the new file
// cannot have the old one's owner and `unowned` says the caller writes in
// place instead.
bool replace(const Folder& folder, const std::string& name, const unsigned char* bytes,
             const struct stat* old, Unowned unowned) {
    // The file is closed after its temporary name is dealt with.
    Descriptor fd;
    TempFile temp{folder.fd.get()};
    fd.reset(create_temp(save_temp_prefix(name), old != nullptr ? 0600 : 0666, temp));
    if (fd.get() < 0) io_error(errno);
    if (ACCOUNT_FILE_CALLS.fstat(fd.get(), &temp.info) != 0) io_error(errno);
    const uid_t me = ACCOUNT_FILE_CALLS.geteuid();
    const Kind kind = kind_of(folder.info, me);
    // Whether someone but the user and root may rename or remove the
    // temporary file before its rename: anyone who may change the entries of
    // a foreign folder, and in a shared one the owner it is given below,
    // whom the sticky bit lets rename or remove their own files.
    bool others_may_swap = kind == Kind::foreign_folder;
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
        const mode_t mode = old->st_mode & (unowned == Unowned::kept ? 0777 : 07777);
        if (ACCOUNT_FILE_CALLS.fchown(fd.get(), old->st_uid, old->st_gid) != 0) {
            if (errno != EPERM) io_error(errno);
            if (unowned == Unowned::in_place) return false;
        } else if (kind == Kind::shared_folder && !users_or_roots(old->st_uid, me)) {
            others_may_swap = true;
        }
        if (ACCOUNT_FILE_CALLS.fchmod(fd.get(), mode) != 0) io_error(errno);
    }
    if (again(ACCOUNT_FILE_CALLS.fsync, fd.get()) != 0) io_error(errno);
    // From here on another user who may change the temporary file's name may
    // have swapped it for an entry of theirs, or removed it: whatever the
    // rename or the name then holds is theirs, and the save has not taken
    // place. It is refused, and nothing is tried again. Where only the user
    // and root can change the name, a save of another game on the account
    // replacing this one is the last save winning. The file stays open until
    // the name is checked, so that its number cannot pass to an entry of
    // theirs.
    if (ACCOUNT_FILE_CALLS.renameat(temp.dir, temp.name.c_str(), temp.dir, name.c_str()) != 0) {
        io_error(EACCES);
    }
    temp.name.clear();  // it is the account file now, or was taken away
    if (others_may_swap && !holds(temp.dir, name, temp.info)) io_error(EACCES);
    fd.close_checked();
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
// of the descriptor they concern. False, having written nothing, where the
// entry the way found was replaced before it could be opened.
bool save_by_way(const Folder& folder, const std::string& name, const unsigned char* bytes) {
    Way way;
    walk(folder, name, way);
    // A link that may not be followed: nothing is opened, made or renamed.
    if (way.end == Way::refused) io_error(EACCES);
    if (way.end == Way::too_long) io_error(ENAMETOOLONG);
    if (way.end == Way::none) {
        // No account file yet: a new one, made by the rename, which puts a
        // file of the game's own under the name. A link that leads nowhere
        // creates nothing: "File not found".
        if (way.linked) io_error(ENOENT);
        replace(folder, name, bytes, nullptr, Unowned::kept);
        return true;
    }
    // Only a plain file is an account file. A pipe, a socket or a device
    // under its name, or where its link leads, is left as it is, never
    // opened: a rename would put a file in its place.
    if (!S_ISREG(way.info.st_mode)) io_error(S_ISDIR(way.info.st_mode) ? EISDIR : EACCES);
    const uid_t me = ACCOUNT_FILE_CALLS.geteuid();
    // A file is written where it stands only where nobody else can have
    // chosen it: in a private folder through trusted steps, or in a shared
    // one as the user's own file of one name (the kernel's
    // protected_regular=2 rule). Anyone else there may have put a file, a
    // second name of a file they could not write, or a link to one, under
    // the name. Elsewhere the rename gives the account's name a file of the
    // game's own in the working folder, which writes through nothing.
    const bool in_place_allowed =
        way.trusted &&
        (way.kind == Kind::private_folder ||
         (way.kind == Kind::shared_folder && way.info.st_uid == me && way.info.st_nlink == 1));
    if (!in_place_allowed) {
        replace(folder, name, bytes, &way.info, Unowned::kept);
        return true;
    }
    Descriptor file;
    struct stat info {};
    switch (open_found(way, O_WRONLY, file, info)) {
        case Opened::changed:
            return false;
        case Opened::no:
            // Gone since it was found: as for no file, but through a link.
            if (errno != ENOENT || way.linked) io_error(errno);
            replace(folder, name, bytes, nullptr, Unowned::kept);
            return true;
        case Opened::yes:
            break;
    }
    // A link is written through, where it leads: nothing is made or renamed
    // in the target's folder.
    if (way.linked) {
        rewrite_in_place(file, bytes);
        return true;
    }
    // A rename would give a second hard link's name, or another's file, a
    // file of this process's own; in a folder that cannot be flushed, a
    // rename would not be sure to outlast a power cut, while the file's own
    // flush makes sure of a write in place.
    if (info.st_nlink > 1 || (me != 0 && info.st_uid != me) || !folder.flushable ||
        !replace(folder, name, bytes, &info, Unowned::in_place)) {
        rewrite_in_place(file, bytes);
        return true;
    }
    file.close_checked();
    return true;
}

// Reads the account file into `bytes`: none when there is no account of
// that name; false, having read nothing, where the entry the way found was
// replaced before it could be opened.
bool read_by_way(const Folder& folder, const std::string& name, std::optional<std::size_t>& got,
                 unsigned char* bytes) {
    Way way;
    walk(folder, name, way);
    // A link that may not be followed or leads nowhere names no account; nor
    // does a folder, a pipe, a socket or a device, which is never opened.
    if (way.end != Way::found || !S_ISREG(way.info.st_mode)) return true;
    Descriptor file;
    struct stat info {};
    switch (open_found(way, O_RDONLY, file, info)) {
        case Opened::changed:
            return false;
        case Opened::no:
            if (errno != ENOENT) io_error(errno);
            return true;
        case Opened::yes:
            break;
    }
    // A file of several names outside a private folder reached by trusted
    // steps names no account: anyone may have given a private file of the
    // user's or root's a second name there, and what the load showed of it
    // the next save would hand to whoever then owns the name. The save
    // gives such a name a file of its own.
    if (info.st_nlink > 1 && !(way.trusted && way.kind == Kind::private_folder)) return true;
    got = 0;
    while (*got < FILE_BYTES) {
        ssize_t n = again(ACCOUNT_FILE_CALLS.read, file.get(), bytes + *got, FILE_BYTES - *got);
        if (n < 0) io_error(errno);
        if (n == 0) break;
        *got += static_cast<std::size_t>(n);
    }
    file.close_checked();
    return true;
}

}  // namespace unix_account_file

using namespace unix_account_file;

const AccountFileCalls SYSTEM_FILE_CALLS = {
    system_openat, ::read,  ::write,   ::pwrite,     ::ftruncate, ::fsync,    ::fchmod, ::fchown,
    ::close,       ::fstat, ::fstatat, ::readlinkat, ::renameat,  ::unlinkat, ::geteuid};
AccountFileCalls ACCOUNT_FILE_CALLS = SYSTEM_FILE_CALLS;

bool account_name_allowed(const Text& name) {
    // A '/' would reach outside the working folder.
    return name.find('/') == Text::npos;
}

void write_account_file(const Text& file_name, const AccountBytes& bytes) {
    const std::string name = system_file_name(file_name);
    Folder folder;
    open_folder(folder);
    for (int attempt = 1; !save_by_way(folder, name, bytes); ++attempt) {
        if (attempt == WALK_ATTEMPTS) io_error(EACCES);
    }
    folder.fd.close_checked();
}

bool read_account_file(const Text& file_name, AccountBytes& bytes, std::size_t& got) {
    const std::string name = system_file_name(file_name);
    Folder folder;
    open_folder(folder);
    std::optional<std::size_t> read;
    for (int attempt = 1; !read_by_way(folder, name, read, bytes); ++attempt) {
        if (attempt == WALK_ATTEMPTS) io_error(EACCES);
    }
    if (!read) return false;
    folder.fd.close_checked();
    got = *read;
    return true;
}
