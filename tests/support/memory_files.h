// Files kept in memory behind the account file calls: a working folder with
// its files, folders and symbolic links, their owners, groups and modes (the
// sticky bit among them), descriptors of folders and of entries that only
// name them, what of each has reached the disk and what is still only in the
// cache, and the states a power cut could leave. The layer keeps a sticky folder's rule on renames
// and removals, but none of the kernel's protected_symlinks or protected_regular rules: it stands
// for a system where those are off, so that what the game refuses there it refuses by its own
// checks. No call of the layer reaches the system.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/account.h"
#include "accounts/unix/file_calls.h"

namespace memory_files {

enum class Kind { file, folder, link };

// Owner or group: that of the process (see `set_process`) when the entry is laid out.
inline constexpr uid_t PROCESS_ID = static_cast<uid_t>(-1);

// One entry to lay out. The path lies below the working folder ("a.dat",
// "keep/a.dat", whose folder comes earlier in the list). The working folder
// is the layer's root: a path or a link's target that starts with '/'
// starts there too. The entry "." sets the working folder's own mode and
// owner.
struct Entry {
    std::string path{};
    Kind kind = Kind::file;
    std::string bytes{};  // a file's bytes, or a link's target
    mode_t mode = 0;      // 0: 0644 for a file, 0755 for a folder
    uid_t owner = PROCESS_ID;
    gid_t group = PROCESS_ID;
    std::string same_as{};  // a second hard link of this earlier file entry (which
                            // gives the bytes, mode, owner and group)
};

// One entry of a folder as it stands. The views hold until the next call
// into the layer.
struct Listed {
    std::string_view name;
    Kind kind;
    std::size_t size;
    std::string_view bytes;  // a file's bytes, or a link's target
    mode_t mode;             // the permission bits
    uid_t owner;
    gid_t group;
    nlink_t links;
};

// The account file calls of the layer.
extern const AccountFileCalls CALLS;

// Lays out the working folder afresh with these entries, all of them on the
// disk, no file open, and routes ACCOUNT_FILE_CALLS to the layer.
void reset(const std::vector<Entry>& entries);

// Who the process is to the layer, for owners and permissions (by default
// 1000, 1000 and 022). Takes effect for what is laid out or made afterwards.
void set_process(uid_t euid, gid_t egid, mode_t umask);

// The working folder's entries (or those of a folder below it), in name order.
void list(std::vector<Listed>& out, std::string_view folder = ".");
std::vector<Listed> list(std::string_view folder = ".");

// The status of the entry at `path`, through its last link where `follow`:
// 0, or -1 with errno set. A look of the test's own, no call of the game's.
int stat_at(std::string_view path, struct stat* info, bool follow = true);

// The bytes of the file at `path`, through links; none when there is no file.
std::optional<std::string> file_at(std::string_view path);

// How many descriptors of the layer are open.
std::size_t open_files();

// Called before every call of CALLS, with its name; empty for none.
void on_each_call(std::function<void(const char* call)> hook);

// How many changes are in the cache only: writes, cuts, owners and modes of
// files, and entries made, renamed or removed in folders.
std::size_t unflushed();

// Puts the layer in every state a power cut now could leave, one after the
// other, and calls `visit` in each: every change not yet flushed is lost or
// kept, in every combination; each one is kept whole or not at all, as a
// write within one disk sector is. Afterwards the layer is as it was.
void each_power_cut(const std::function<void()>& visit);

}  // namespace memory_files
