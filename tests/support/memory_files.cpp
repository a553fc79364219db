// The in-memory file layer. Two copies of the file tree are kept: the cache,
// which every call reads and changes, and the disk, which holds only what
// has been flushed. Every change made in the cache is also logged until an
// fsync of its file or folder carries it to the disk.
#include "support/memory_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace memory_files {

namespace {

// A node may stand under several names: an entry holds only an index into the tree, so hard links
// are two entries with the same number.
struct Dirent {
    std::string name;
    int node;
};

struct Node {
    Kind kind = Kind::file;
    std::string data;  // a file's bytes or a link's target
    std::vector<Dirent> entries;
    // Node 0 is its own parent, so ".." at the top stays there.
    int parent = 0;  // of a folder
    // Permission bits alone; fill() adds the file type from the kind.
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

using Tree = std::vector<Node>;  // node 0 is the working folder

// A change made in the cache and not yet on the disk.
struct Change {
    // For a cut, `offset` is the new size, which may also be larger than the old one.
    enum What { write, cut, attrs, add_entry, remove_entry, rename } what;
    int node;  // the file, or the folder whose entries change
    off_t offset = 0;
    std::string bytes{};
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    std::string name{}, to{};
    int target = -1;  // the node an entry names
};

// A slot is free when its node is -1. It refers to the node and not to a name, so a descriptor
// goes on working after its file is renamed or unlinked.
struct OpenFile {
    int node = -1;
    int flags = 0;  // O_PATH: a folder's descriptor that only names it
    off_t offset = 0;
};

// Slot i of `files` is descriptor 1000 + i, so the third slot is 1002.
constexpr int FIRST_FD = 1000;
// Counts the links followed for one path: the 41st gives ELOOP, which is what ends a link that
// leads to itself.
constexpr int LINK_LIMIT = 40;

// Both trees have the same length and give a node the same index, since new_node() appends to
// both. That is what lets one logged change be applied to either of them.
Tree cache, disk;
// Oldest first; both m_fsync() and each_power_cut() replay in this order, so a later write over
// the same bytes wins.
std::vector<Change> changes;
std::vector<OpenFile> files;
std::function<void(const char*)> hook;
uid_t process_uid = 1000;
gid_t process_gid = 1000;
mode_t process_umask = 022;

int fail(int err) {
    errno = err;
    return -1;
}
bool lost(int err) {
    errno = err;
    return false;
}

void called(const char* name) {
    if (hook) hook(name);
}

// The pointer goes into the folder's entry vector and is good only until an entry of that folder
// is added or removed.
Dirent* find(Tree& tree, int folder, std::string_view name) {
    for (auto& e : tree[folder].entries) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

// Keeps one entry per name in a folder: a name already there is pointed at the new node, which is
// how a rename replaces its target.
void set_entry(Tree& tree, int folder, const std::string& name, int node) {
    if (Dirent* e = find(tree, folder, name)) {
        e->node = node;
    } else {
        tree[folder].entries.push_back({name, node});
    }
}

// A missing name is no error. Replaying a chosen part of the log can meet a removal whose
// add_entry was left out.
void remove_entry(Tree& tree, int folder, std::string_view name) {
    auto& entries = tree[folder].entries;
    std::erase_if(entries, [&](const Dirent& e) { return e.name == name; });
}

// Has to work on a tree where earlier changes were skipped, as each_power_cut() does, so no case
// relies on a former change being present. A write past the end fills the gap with zeros: 3 bytes
// at offset 4 of an empty file give 7 bytes, the first four zero.
void apply_change(Tree& tree, const Change& c) {
    Node& n = tree[c.node];
    switch (c.what) {
        case Change::write: {
            auto end = static_cast<std::size_t>(c.offset) + c.bytes.size();
            if (n.data.size() < end) n.data.resize(end, '\0');
            n.data.replace(static_cast<std::size_t>(c.offset), c.bytes.size(), c.bytes);
            break;
        }
        case Change::cut:
            n.data.resize(static_cast<std::size_t>(c.offset), '\0');
            break;
        case Change::attrs:
            n.mode = c.mode;
            n.owner = c.owner;
            n.group = c.group;
            break;
        case Change::add_entry:
            set_entry(tree, c.node, c.name, c.target);
            break;
        case Change::remove_entry:
            remove_entry(tree, c.node, c.name);
            break;
        case Change::rename:
            // The change carries the node itself, so the new name appears even if the old one
            // never reached this tree. The two names differ here, because m_renameat() returns
            // early when both lead to one node; equal names would lose the entry on the next line.
            set_entry(tree, c.node, c.to, c.target);
            remove_entry(tree, c.node, c.name);
            break;
    }
}

// The cache is changed first, as the move into the log empties `c`.
void change(Change c) {
    apply_change(cache, c);
    changes.push_back(std::move(c));
}

// The node goes straight into both trees, with its mode and owner but no bytes, and nothing is
// logged for it. On the disk it cannot be reached until its add_entry is applied there. Nodes are
// kept until reset(), so indexes stay valid, but references into `cache` may not survive this
// call.
int new_node(Kind kind, mode_t mode, uid_t owner, gid_t group, int parent) {
    Node n;
    n.kind = kind;
    n.mode = mode;
    n.owner = owner;
    n.group = group;
    n.parent = parent;
    cache.push_back(n);
    disk.push_back(std::move(n));
    return static_cast<int>(cache.size()) - 1;
}

// Counted afresh from the cache: a file under two names gives 2, one unlinked while still open
// gives 0. A folder gets one more for its own ".".
nlink_t links_of(int node) {
    nlink_t count = 0;
    for (const auto& n : cache) {
        for (const auto& e : n.entries) count += e.node == node ? 1 : 0;
    }
    return cache[node].kind == Kind::folder ? count + 1 : count;
}

// Whether the process may read (4), write (2) or search (1) the node.
bool may(int node, mode_t want) {
    const Node& n = cache[node];
    // Root is refused one thing: executing something other than a folder that has no execute bit
    // at all.
    if (process_uid == 0) return want != 1 || n.kind == Kind::folder || (n.mode & 0111) != 0;
    // The first class that fits decides alone, even if a later one would allow more. With mode
    // 0644 the owner's digit is 6, and 6 & 2 allows writing; the group's digit is 4, and 4 & 2 is
    // 0, so writing is refused.
    mode_t bits = n.owner == process_uid   ? n.mode >> 6
                  : n.group == process_gid ? n.mode >> 3
                                           : n.mode;
    return (bits & want) == want;
}

// Where a path leads: the folder that holds its last part, that part's name
// and the node it names (-1 when none). Links on the way are followed; the
// last part's link only when `follow` is set.
struct Place {
    int folder = -1;
    std::string name;
    int node = -1;
};

// Walks the path part by part from `start`. On meeting a link it builds a new path and calls
// itself on that. A missing last part still counts as success, with node -1, so that callers can
// create it or report ENOENT themselves; false means errno is set.
bool locate(int start, std::string_view path, bool follow, Place& place, int depth = 0) {
    if (path.empty()) return lost(ENOENT);
    if (depth > LINK_LIMIT) return lost(ELOOP);
    // The working folder also serves as the root, so "/a" and "a" from node 0 are the same file.
    int folder = path.front() == '/' ? 0 : start;
    std::size_t at = path.front() == '/' ? 1 : 0;
    for (;;) {
        std::size_t end = path.find('/', at);
        std::string_view part = path.substr(at, end == std::string_view::npos ? end : end - at);
        // Runs of slashes count as one, and trailing ones are dropped: in "a//b" the next part
        // starts at 3, while "a/" has "a" as its last part.
        std::size_t next =
            path.find_first_not_of('/', end == std::string_view::npos ? path.size() : end);
        bool last = next == std::string_view::npos;
        // An empty part comes from "/" alone or from a path that starts with several slashes; it
        // stays in the folder, as "." does.
        if (part.empty() || part == "." || part == "..") {
            if (part == "..") folder = cache[folder].parent;
            if (last) {
                // The path ended on a folder without naming an entry of it, so "." stands in for
                // the name and the node is always set.
                place = {cache[folder].parent, ".", folder};
                return true;
            }
            at = next;
            continue;
        }
        Dirent* e = find(cache, folder, part);
        int node = e ? e->node : -1;
        if (node >= 0 && cache[node].kind == Kind::link && (!last || follow)) {
            // The target counts from the link's own folder.
            std::string target = cache[node].data;
            if (target.front() != '/') {
                std::string from;
                // Climbs from the link's folder to node 0 and puts each folder's name in front. A
                // link in a/b with the target "c" becomes "a/b/c", which the restarted walk can
                // read from node 0.
                for (int f = folder; f != 0; f = cache[f].parent) {
                    for (const auto& d : cache[cache[f].parent].entries) {
                        if (d.node == f) from = d.name + "/" + from;
                    }
                }
                target = from + target;
            }
            // What followed the link is put behind its target: for "l/x", where l leads to "c",
            // the walk goes on with "c/x".
            if (!last) target += "/" + std::string(path.substr(next));
            return locate(0, target, follow, place, depth + 1);
        }
        if (last) {
            place = {folder, std::string(part), node};
            return true;
        }
        // Only the last part may be missing; a gap earlier in the path is an error.
        if (node < 0) return lost(ENOENT);
        if (cache[node].kind != Kind::folder) return lost(ENOTDIR);
        folder = node;
        at = next;
    }
}

// Gives null for a number below the range, one beyond the slots and a closed slot alike; callers
// turn that into EBADF. The pointer is good until an open lengthens `files`.
OpenFile* any_descriptor(int fd) {
    std::size_t i = static_cast<std::size_t>(fd - FIRST_FD);
    if (fd < FIRST_FD || i >= files.size() || files[i].node < 0) return nullptr;
    return &files[i];
}

// An open file or folder; a descriptor that only names a folder is none.
OpenFile* open_file(int fd) {
    OpenFile* f = any_descriptor(fd);
    return f != nullptr && (f->flags & O_PATH) == 0 ? f : nullptr;
}

// The folder that names relative to `dir` start from: AT_FDCWD, the working
// folder, or a descriptor of a folder. -1 with errno set for none.
int folder_of(int dir) {
    if (dir == AT_FDCWD) return 0;
    // Descriptors opened with O_PATH are accepted here, since naming a starting folder is what
    // they can do.
    const OpenFile* f = any_descriptor(dir);
    if (f == nullptr) return fail(EBADF);
    if (cache[f->node].kind != Kind::folder) return fail(ENOTDIR);
    return f->node;
}

// Finds `path` relative to the folder of `dir`.
bool locate_at(int dir, const char* path, bool follow, Place& place) {
    const int start = folder_of(dir);
    return start >= 0 && locate(start, path, follow, place);
}

// Whether the process may remove or rename the entry `node` of `folder`: it
// may write the folder and, where the folder is sticky, owns the entry or
// the folder (or is root).
bool may_change_entry(int folder, int node) {
    if (!may(folder, 2)) return lost(EACCES);
    const Node& f = cache[folder];
    if ((f.mode & S_ISVTX) == 0 || process_uid == 0 || f.owner == process_uid) return true;
    // A node of -1 is a free name, such as a rename's new one, and has no owner to ask.
    return node < 0 || cache[node].owner == process_uid || lost(EPERM);
}

void fill(int node, struct stat* info) {
    const Node& n = cache[node];
    *info = {};
    info->st_dev = 1;
    // One more than the index, so it is never 0, and two names of one file show the same number.
    info->st_ino = static_cast<ino_t>(node + 1);
    info->st_mode = n.mode | (n.kind == Kind::file     ? S_IFREG
                              : n.kind == Kind::folder ? S_IFDIR
                                                       : S_IFLNK);
    info->st_nlink = links_of(node);
    info->st_uid = n.owner;
    info->st_gid = n.group;
    info->st_size = static_cast<off_t>(n.kind == Kind::folder ? 0 : n.data.size());
}

// The order of the checks decides which error a caller sees: the path first, then O_PATH, O_EXCL
// and links, and only then permissions. The descriptor is taken last, so a refused open uses no
// slot.
int m_openat(int dir, const char* path, int flags, mode_t mode) {
    called("openat");
    Place p;
    // With O_NOFOLLOW a link as the last part is found as itself, and is then refused with ELOOP
    // below unless O_PATH is set.
    if (!locate_at(dir, path, (flags & O_NOFOLLOW) == 0, p)) return -1;
    const int access_mode = flags & O_ACCMODE;
    int node = p.node;
    if ((flags & O_PATH) != 0) {
        // A descriptor that only names the entry, a link itself where no
        // link is followed; no permission on it is asked.
        if (node < 0) return fail(ENOENT);
        if ((flags & O_DIRECTORY) && cache[node].kind != Kind::folder) return fail(ENOTDIR);
        // Drops O_CREAT, O_EXCL and O_TRUNC, so an O_PATH open passes the steps below without
        // creating or cutting a file.
        flags &= O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    }
    if (node >= 0 && (flags & O_CREAT) && (flags & O_EXCL)) return fail(EEXIST);
    if (node >= 0 && cache[node].kind == Kind::link && (flags & O_PATH) == 0) return fail(ELOOP);
    if (node < 0) {
        if (!(flags & O_CREAT)) return fail(ENOENT);
        if (!may(p.folder, 2)) return fail(EACCES);
        // The umask takes bits away: 0666 with a umask of 022 gives 0644. The new mode is not
        // checked against the access asked for, so a file created as 0400 can still be written
        // through this descriptor.
        node = new_node(Kind::file, mode & 07777 & ~process_umask, process_uid, process_gid, 0);
        // Logged under the folder and not the file, so it takes an fsync of the folder to bring
        // the name to the disk.
        change({.what = Change::add_entry, .node = p.folder, .name = p.name, .target = node});
    } else if ((flags & O_PATH) == 0) {
        const Node& n = cache[node];
        if (n.kind == Kind::folder && access_mode != O_RDONLY) return fail(EISDIR);
        if (n.kind != Kind::folder && (flags & O_DIRECTORY)) return fail(ENOTDIR);
        // O_RDWR passes through both tests and so needs both permissions.
        if (access_mode != O_WRONLY && !may(node, 4)) return fail(EACCES);
        if (access_mode != O_RDONLY && !may(node, 2)) return fail(EACCES);
        // A file that is already empty logs no cut; each logged change doubles the states that
        // each_power_cut() visits.
        if ((flags & O_TRUNC) && access_mode != O_RDONLY && !n.data.empty()) {
            change({.what = Change::cut, .node = node, .offset = 0});
        }
    }
    // The first closed slot is used again, as POSIX gives out the lowest free descriptor.
    auto free =
        std::find_if(files.begin(), files.end(), [](const OpenFile& f) { return f.node < 0; });
    if (free == files.end()) free = files.insert(files.end(), OpenFile{});
    *free = {node, flags, 0};
    return FIRST_FD + static_cast<int>(free - files.begin());
}

ssize_t m_read(int fd, void* data, std::size_t size) {
    called("read");
    OpenFile* f = open_file(fd);
    if (f == nullptr || (f->flags & O_ACCMODE) == O_WRONLY) return fail(EBADF);
    if (cache[f->node].kind == Kind::folder) return fail(EISDIR);
    const std::string& bytes = cache[f->node].data;
    // An offset past the end, possible after a cut, is pulled back to the end and reads 0 bytes.
    // With 10 bytes, offset 8 and size 4, a read gives 2 bytes and the next gives 0.
    auto at = std::min(static_cast<std::size_t>(f->offset), bytes.size());
    std::size_t n = std::min(size, bytes.size() - at);
    std::memcpy(data, bytes.data() + at, n);
    f->offset += static_cast<off_t>(n);
    return static_cast<ssize_t>(n);
}

// Takes the null that open_file() may return, so both callers leave the EBADF check to it. The
// bytes are copied into one change, which a power cut keeps or loses whole.
ssize_t write_at(OpenFile* f, const void* data, std::size_t size, off_t offset) {
    if (f == nullptr || (f->flags & O_ACCMODE) == O_RDONLY) return fail(EBADF);
    change({.what = Change::write,
            .node = f->node,
            .offset = offset,
            .bytes = std::string(static_cast<const char*>(data), size)});
    return static_cast<ssize_t>(size);
}

ssize_t m_write(int fd, const void* data, std::size_t size) {
    called("write");
    OpenFile* f = open_file(fd);
    ssize_t n = write_at(f, data, size, f ? f->offset : 0);
    if (n > 0) f->offset += n;
    return n;
}

ssize_t m_pwrite(int fd, const void* data, std::size_t size, off_t offset) {
    called("pwrite");
    // Checked before the offset is logged, since apply_change() casts it to an unsigned size.
    // Unlike m_write(), this call leaves the descriptor's own offset alone.
    if (offset < 0) return fail(EINVAL);
    return write_at(open_file(fd), data, size, offset);
}

int m_ftruncate(int fd, off_t size) {
    called("ftruncate");
    OpenFile* f = open_file(fd);
    if (f == nullptr || (f->flags & O_ACCMODE) == O_RDONLY) return fail(EBADF);
    if (size < 0) return fail(EINVAL);
    // Serves for growing too, where the new bytes are zeros. The descriptor's offset stays where
    // it was.
    change({.what = Change::cut, .node = f->node, .offset = size});
    return 0;
}

int m_fsync(int fd) {
    called("fsync");
    OpenFile* f = open_file(fd);  // a descriptor that only names a folder cannot flush it
    if (f == nullptr) return fail(EBADF);
    // The changes of this file, or of this folder's entries, reach the disk in order.
    std::erase_if(changes, [&](const Change& c) {
        // A change belongs to the node it was logged under. After an fsync of a new file alone,
        // its bytes are on the disk but its add_entry is still in the log, and a power cut may
        // lose the name.
        if (c.node != f->node) return false;
        apply_change(disk, c);
        return true;
    });
    return 0;
}

// The change holds mode, owner and group together, so callers pass the current value for what they
// leave alone. A later change therefore also carries what an earlier one set, even where the
// earlier one is lost.
int set_attrs(int node, mode_t mode, uid_t owner, gid_t group) {
    const Node& n = cache[node];
    if (process_uid != 0 && n.owner != process_uid) return fail(EPERM);
    // Without root the owner cannot be changed, and the group only to the process's own.
    if (process_uid != 0 && (owner != n.owner || (group != n.group && group != process_gid))) {
        return fail(EPERM);
    }
    change({.what = Change::attrs, .node = node, .mode = mode, .owner = owner, .group = group});
    return 0;
}

int m_fchmod(int fd, mode_t mode) {
    called("fchmod");
    OpenFile* f = open_file(fd);
    if (f == nullptr) return fail(EBADF);
    return set_attrs(f->node, mode & 07777, cache[f->node].owner, cache[f->node].group);
}

int m_fchown(int fd, uid_t owner, gid_t group) {
    called("fchown");
    OpenFile* f = open_file(fd);
    if (f == nullptr) return fail(EBADF);
    const Node& n = cache[f->node];
    // An id of -1 means that this one stays as it is.
    uid_t new_owner = owner == static_cast<uid_t>(-1) ? n.owner : owner;
    gid_t new_group = group == static_cast<gid_t>(-1) ? n.group : group;
    // A new owner or group takes away the set-user and set-group bits of a file.
    mode_t mode = n.kind == Kind::file ? n.mode & ~mode_t{06000} : n.mode;
    return set_attrs(f->node, mode, new_owner, new_group);
}

int m_close(int fd) {
    called("close");
    // Also closes descriptors that only name an entry. Nothing is flushed: the file's changes stay
    // in the log.
    OpenFile* f = any_descriptor(fd);
    if (f == nullptr) return fail(EBADF);
    f->node = -1;
    return 0;
}

int m_renameat(int from_dir, const char* from, int to_dir, const char* to) {
    called("renameat");
    Place a, b;
    // Links are not followed at the last part, so a link is renamed or replaced itself, not what
    // it leads to.
    if (!locate_at(from_dir, from, false, a) || !locate_at(to_dir, to, false, b)) return -1;
    if (a.node < 0) return fail(ENOENT);
    // A logged rename has a single folder for both names, so a move between folders is refused.
    if (a.folder != b.folder) return fail(EXDEV);
    if (!may_change_entry(a.folder, a.node) || !may_change_entry(b.folder, b.node)) return -1;
    // Two names of one file: nothing happens and both stay, as POSIX has it.
    if (b.node == a.node) return 0;
    if (b.node >= 0) {
        bool folder_from = cache[a.node].kind == Kind::folder;
        bool folder_to = cache[b.node].kind == Kind::folder;
        if (folder_to && !folder_from) return fail(EISDIR);
        if (folder_from && !folder_to) return fail(ENOTDIR);
        if (folder_to && !cache[b.node].entries.empty()) return fail(ENOTEMPTY);
    }
    // One change for both names, so a power cut leaves either the old state or the new one, never
    // a folder with neither name. A replaced node stays in the tree for descriptors still open on
    // it.
    change(
        {.what = Change::rename, .node = a.folder, .name = a.name, .to = b.name, .target = a.node});
    return 0;
}

int m_unlinkat(int dir, const char* path, int flags) {
    called("unlinkat");
    if (flags != 0) return fail(EINVAL);
    Place p;
    if (!locate_at(dir, path, false, p)) return -1;
    if (p.node < 0) return fail(ENOENT);
    if (cache[p.node].kind == Kind::folder) return fail(EISDIR);
    if (!may_change_entry(p.folder, p.node)) return -1;
    // Only the name goes; the node and its bytes remain for other names and open descriptors.
    change({.what = Change::remove_entry, .node = p.folder, .name = p.name});
    return 0;
}

int m_fstat(int fd, struct stat* info) {
    called("fstat");
    const OpenFile* f = any_descriptor(fd);
    if (f == nullptr) return fail(EBADF);
    fill(f->node, info);
    return 0;
}

int m_fstatat(int dir, const char* path, struct stat* info, int flags) {
    called("fstatat");
    Place p;
    if (!locate_at(dir, path, (flags & AT_SYMLINK_NOFOLLOW) == 0, p)) return -1;
    if (p.node < 0) return fail(ENOENT);
    fill(p.node, info);
    return 0;
}

ssize_t m_readlinkat(int dir, const char* path, char* target, std::size_t size) {
    called("readlinkat");
    int node;
    if (*path == '\0') {
        // The link that the descriptor itself names.
        const OpenFile* f = any_descriptor(dir);
        if (f == nullptr) return fail(EBADF);
        node = f->node;
    } else {
        Place p;
        if (!locate_at(dir, path, false, p)) return -1;
        if (p.node < 0) return fail(ENOENT);
        node = p.node;
    }
    if (cache[node].kind != Kind::link) return fail(EINVAL);
    const std::string& to = cache[node].data;
    // A target longer than the buffer is cut short without an error, and no ending zero is
    // written, so the caller has to go by the returned length.
    std::size_t n = std::min(size, to.size());
    std::memcpy(target, to.data(), n);
    return static_cast<ssize_t>(n);
}

uid_t m_geteuid() {
    called("geteuid");
    return process_uid;
}

void list_node(int folder, std::vector<Listed>& out) {
    for (const auto& e : cache[folder].entries) {
        const Node& n = cache[e.node];
        out.push_back({e.name, n.kind, n.kind == Kind::folder ? 0 : n.data.size(), n.data, n.mode,
                       n.owner, n.group, links_of(e.node)});
    }
    std::sort(out.begin(), out.end(),
              [](const Listed& a, const Listed& b) { return a.name < b.name; });
}

}  // namespace

// Filled by position: the functions have to stand in the order of the members of AccountFileCalls.
const AccountFileCalls CALLS = {m_openat,  m_read,       m_write,    m_pwrite,   m_ftruncate,
                                m_fsync,   m_fchmod,     m_fchown,   m_close,    m_fstat,
                                m_fstatat, m_readlinkat, m_renameat, m_unlinkat, m_geteuid};

// Does not go through called(), so a test can look at a file without setting off the hook.
int stat_at(std::string_view path, struct stat* info, bool follow) {
    Place p;
    if (!locate(0, path, follow, p)) return -1;
    if (p.node < 0) return fail(ENOENT);
    fill(p.node, info);
    return 0;
}

void reset(const std::vector<Entry>& entries) {
    cache.clear();
    disk.clear();
    changes.clear();
    files.clear();
    // Has to come first, since the working folder must be node 0. Owner and group are the
    // process's at this moment, so set_process() affects the layout only when called before; the
    // hook and the process ids are not reset.
    new_node(Kind::folder, 0755, process_uid, process_gid, 0);
    for (const auto& e : entries) {
        if (e.path == ".") {
            // The mode is taken as given here, without the defaults that a 0 gets for other
            // entries.
            cache[0].mode = disk[0].mode = e.mode;
            if (e.owner != PROCESS_ID) cache[0].owner = disk[0].owner = e.owner;
            if (e.group != PROCESS_ID) cache[0].group = disk[0].group = e.group;
            continue;
        }
        Place p;
        // An entry whose folder does not exist yet, or whose name is taken, is passed over, so
        // folders have to be listed before what they hold.
        if (!locate(0, e.path, false, p) || p.node >= 0) continue;
        int node;
        // A second name for a node laid out earlier in the list; the entry's own bytes, mode and
        // owner are not used.
        if (!e.same_as.empty()) {
            Place other;
            if (!locate(0, e.same_as, false, other) || other.node < 0) continue;
            node = other.node;
        } else {
            mode_t mode = e.mode != 0              ? e.mode
                          : e.kind == Kind::folder ? mode_t{0755}
                          : e.kind == Kind::link   ? mode_t{0777}
                                                   : mode_t{0644};
            node = new_node(e.kind, mode, e.owner == PROCESS_ID ? process_uid : e.owner,
                            e.group == PROCESS_ID ? process_gid : e.group, p.folder);
            // Written to both trees directly and not through change(), so the layout counts as
            // flushed and the log starts empty.
            cache[node].data = disk[node].data = e.bytes;
        }
        set_entry(cache, p.folder, p.name, node);
        set_entry(disk, p.folder, p.name, node);
    }
    ACCOUNT_FILE_CALLS = CALLS;
}

void set_process(uid_t euid, gid_t egid, mode_t umask) {
    // Nodes that already exist keep their owner and mode; only later calls see the new process.
    process_uid = euid;
    process_gid = egid;
    process_umask = umask;
}

void list(std::vector<Listed>& out, std::string_view folder) {
    out.clear();
    Place p;
    // A missing path, or one that is no folder, leaves the list empty.
    if (locate(0, folder, true, p) && p.node >= 0 && cache[p.node].kind == Kind::folder) {
        list_node(p.node, out);
    }
}

std::vector<Listed> list(std::string_view folder) {
    std::vector<Listed> out;
    list(out, folder);
    return out;
}

std::optional<std::string> file_at(std::string_view path) {
    Place p;
    // An empty file gives an empty string, which is not the same as no file.
    if (!locate(0, path, true, p) || p.node < 0 || cache[p.node].kind != Kind::file)
        return std::nullopt;
    return cache[p.node].data;
}

std::size_t open_files() {
    return static_cast<std::size_t>(
        std::count_if(files.begin(), files.end(), [](const OpenFile& f) { return f.node >= 0; }));
}

void on_each_call(std::function<void(const char*)> h) {
    hook = std::move(h);
}

std::size_t unflushed() {
    return changes.size();
}

void each_power_cut(const std::function<void()>& visit) {
    // Only the cache is put back at the end; the disk, the log and the descriptors are not, so the
    // visit may read but has to change nothing.
    const Tree kept = cache;
    // What the visit does is no call of a save.
    auto saved_hook = std::move(hook);
    // A moved-from std::function may still hold something, so it is emptied explicitly.
    hook = nullptr;
    const std::size_t n = changes.size();
    // Bit i of `chosen` says whether change i reached the disk. Three changes give 8 states, and
    // state 5, binary 101, keeps changes 0 and 2 and loses change 1. An empty log gives one visit,
    // with the disk as it is. The count doubles with each change, so the log has to be short.
    for (std::size_t chosen = 0; chosen < (std::size_t{1} << n); ++chosen) {
        // Each state starts again from the flushed tree, so nothing of the former one is left in
        // it.
        cache = disk;
        for (std::size_t i = 0; i < n; ++i) {
            if (chosen & (std::size_t{1} << i)) apply_change(cache, changes[i]);
        }
        visit();
    }
    cache = kept;
    hook = std::move(saved_hook);
}

}  // namespace memory_files
