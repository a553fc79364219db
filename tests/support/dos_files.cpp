// The model of DOS's files. Two copies of the folder are kept: the one DOS
// sees, which every call reads and changes, and the disk, which holds only
// what DOS has written out. Every change is logged until DOS writes it: a
// file's bytes and its directory entry when a handle that wrote it is
// closed, everything when all buffers are flushed (0Dh).
#include "support/dos_files.h"

#include <algorithm>

namespace dos_files {

namespace {

constexpr uint16_t INVALID_FUNCTION = 1;
constexpr uint16_t FILE_NOT_FOUND = 2;
constexpr uint16_t PATH_NOT_FOUND = 3;
constexpr uint16_t TOO_MANY_OPEN_FILES = 4;
constexpr uint16_t ACCESS_DENIED = 5;
constexpr uint16_t INVALID_HANDLE = 6;
constexpr uint16_t INVALID_ACCESS = 12;

// DOS's handles 0 to 4 are its standard ones; a program has 20 in all.
constexpr uint16_t FIRST_HANDLE = 5;
constexpr std::size_t HANDLES = 15;

struct Body {
    std::string bytes;
    uint16_t attributes = 0;
    bool device = false;
};

// A folder's entries in their order on the disk, as DOS searches them: a
// disk can hold two entries of one name where buffers reached it out of
// order, and DOS then finds the first.
struct Dirent {
    std::string name;
    int body;
};
struct Folder {
    std::vector<Dirent> entries;
    std::vector<Body> bodies;
};

Dirent* entry(Folder& folder, const std::string& name) {
    for (Dirent& e : folder.entries) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

struct Change {
    enum What { write, cut, add_entry, remove_entry, rename } what;
    int body;
    std::size_t offset = 0;
    std::string bytes{};
    std::string name{}, to{};
};

struct Handle {
    int body = -1;  // -1: a free handle
    uint8_t access = 0;
    std::size_t place = 0;
    bool wrote = false;
};

Folder seen, disk;
std::vector<Change> changes;
std::vector<Handle> handles;
std::function<void(const char*)> hook;

// DOS's own devices stand first in the folder, as DOS looks for them first.
const char* const DEVICES[] = {"CON",  "NUL",  "PRN",  "AUX",  "CLOCK$", "COM1",
                               "COM2", "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};

void called(const char* name) {
    if (hook) hook(name);
}

void apply(Folder& folder, const Change& c) {
    std::string& bytes = folder.bodies[c.body].bytes;
    switch (c.what) {
        case Change::write:
            if (bytes.size() < c.offset + c.bytes.size()) bytes.resize(c.offset + c.bytes.size());
            bytes.replace(c.offset, c.bytes.size(), c.bytes);
            break;
        case Change::cut:
            bytes.resize(c.offset);
            break;
        case Change::add_entry:
            folder.entries.push_back({c.name, c.body});
            break;
        case Change::remove_entry:
            std::erase_if(folder.entries,
                          [&](const Dirent& e) { return e.name == c.name && e.body == c.body; });
            break;
        case Change::rename:
            // The entry's sector carries the entry whole, under its new name,
            // also where the entry's making never reached the disk.
            std::erase_if(folder.entries,
                          [&](const Dirent& e) { return e.name == c.name && e.body == c.body; });
            folder.entries.push_back({c.to, c.body});
            break;
    }
}

void change(Change c) {
    apply(seen, c);
    changes.push_back(std::move(c));
}

// Writes out the logged changes that `chosen` picks, in their order.
template <class Chosen>
void write_out(Chosen chosen) {
    std::vector<Change> kept;
    for (auto& c : changes) {
        if (chosen(c)) {
            apply(disk, c);
        } else {
            kept.push_back(std::move(c));
        }
    }
    changes = std::move(kept);
}

int new_body(uint16_t attributes, bool device) {
    seen.bodies.push_back({"", attributes, device});
    disk.bodies.push_back({"", attributes, device});
    return static_cast<int>(seen.bodies.size()) - 1;
}

// The body a DOS name stands for: a device whatever the extension, or the
// folder's entry; -1 for none.
int find(const std::string& name) {
    const Dirent* e = entry(seen, name.substr(0, name.find('.')));
    if (e && seen.bodies[e->body].device) return e->body;
    e = entry(seen, name);
    return e ? e->body : -1;
}

Handle* handle_of(uint16_t handle) {
    if (handle < FIRST_HANDLE || std::size_t{handle} - FIRST_HANDLE >= handles.size())
        return nullptr;
    Handle& h = handles[handle - FIRST_HANDLE];
    return h.body < 0 ? nullptr : &h;
}

uint16_t give_handle(int body, uint8_t access, uint16_t& handle) {
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (handles[i].body < 0) {
            handles[i] = {body, access, 0, false};
            handle = static_cast<uint16_t>(FIRST_HANDLE + i);
            return 0;
        }
    }
    return TOO_MANY_OPEN_FILES;
}

uint16_t get_attributes(const char* name, uint16_t& attributes) {
    called("get_attributes");
    auto n = dos_name(name);
    if (!n) return PATH_NOT_FOUND;
    const int body = find(*n);
    if (body < 0) return FILE_NOT_FOUND;
    attributes = seen.bodies[body].attributes;
    return 0;
}

uint16_t open(const char* name, uint8_t access, uint16_t& handle) {
    called("open");
    if (access > 2) return INVALID_ACCESS;
    auto n = dos_name(name);
    if (!n) return PATH_NOT_FOUND;
    const int body = find(*n);
    if (body < 0) return FILE_NOT_FOUND;
    const Body& b = seen.bodies[body];
    if (b.attributes & DOS_FOLDER) return ACCESS_DENIED;
    if (access != 0 && (b.attributes & READ_ONLY)) return ACCESS_DENIED;
    return give_handle(body, access, handle);
}

uint16_t create(const char* name, uint16_t& handle) {
    called("create");
    auto n = dos_name(name);
    if (!n) return PATH_NOT_FOUND;
    int body = find(*n);
    if (body >= 0) {
        const Body& b = seen.bodies[body];
        if (b.attributes & (DOS_FOLDER | READ_ONLY)) return ACCESS_DENIED;
    }
    if (std::none_of(handles.begin(), handles.end(), [](const Handle& h) { return h.body < 0; }))
        return TOO_MANY_OPEN_FILES;
    if (body < 0) {
        body = new_body(0, false);
        change({.what = Change::add_entry, .body = body, .name = *n});
    } else if (!seen.bodies[body].device) {
        change({.what = Change::cut, .body = body, .offset = 0});
    }
    give_handle(body, 2, handle);
    handles[handle - FIRST_HANDLE].wrote = true;
    return 0;
}

uint16_t device_info(uint16_t handle, uint16_t& info) {
    called("device_info");
    Handle* h = handle_of(handle);
    if (!h) return INVALID_HANDLE;
    // A device: bit 7; a file: the drive's number (C: is 2) in the low bits.
    info = seen.bodies[h->body].device ? 0x80 : 0x02;
    return 0;
}

uint16_t seek(uint16_t handle, uint8_t origin, uint32_t offset, uint32_t& place) {
    called("seek");
    Handle* h = handle_of(handle);
    if (!h) return INVALID_HANDLE;
    if (origin > 2) return INVALID_FUNCTION;
    const std::size_t base = origin == 0   ? 0
                             : origin == 1 ? h->place
                                           : seen.bodies[h->body].bytes.size();
    h->place = base + offset;
    place = static_cast<uint32_t>(h->place);
    return 0;
}

uint16_t read(uint16_t handle, void* data, uint16_t size, uint16_t& got) {
    called("read");
    Handle* h = handle_of(handle);
    if (!h) return INVALID_HANDLE;
    if (h->access == 1) return ACCESS_DENIED;
    const Body& b = seen.bodies[h->body];
    got = 0;
    if (b.device || h->place >= b.bytes.size()) return 0;
    got = static_cast<uint16_t>(std::min<std::size_t>(size, b.bytes.size() - h->place));
    b.bytes.copy(static_cast<char*>(data), got, h->place);
    h->place += got;
    return 0;
}

uint16_t write(uint16_t handle, const void* data, uint16_t size, uint16_t& written) {
    called("write");
    Handle* h = handle_of(handle);
    if (!h) return INVALID_HANDLE;
    if (h->access == 0) return ACCESS_DENIED;
    written = size;
    if (seen.bodies[h->body].device) return 0;
    h->wrote = true;
    if (size == 0) {
        change({.what = Change::cut, .body = h->body, .offset = h->place});
    } else {
        change({.what = Change::write,
                .body = h->body,
                .offset = h->place,
                .bytes = std::string(static_cast<const char*>(data), size)});
        h->place += size;
    }
    return 0;
}

uint16_t close(uint16_t handle) {
    called("close");
    Handle* h = handle_of(handle);
    if (!h) return INVALID_HANDLE;
    const int body = h->body;
    if (h->wrote) write_out([body](const Change& c) { return c.body == body; });
    *h = Handle{};
    return 0;
}

uint16_t remove(const char* name) {
    called("remove");
    auto n = dos_name(name);
    if (!n) return PATH_NOT_FOUND;
    const int body = find(*n);
    if (body < 0) return FILE_NOT_FOUND;
    const Body& b = seen.bodies[body];
    if (b.device || (b.attributes & (DOS_FOLDER | READ_ONLY))) return ACCESS_DENIED;
    change({.what = Change::remove_entry, .body = body, .name = *n});
    return 0;
}

uint16_t rename(const char* from, const char* to) {
    called("rename");
    auto f = dos_name(from);
    auto t = dos_name(to);
    if (!f || !t) return PATH_NOT_FOUND;
    const int body = find(*f);
    if (body < 0) return FILE_NOT_FOUND;
    // DOS never renames over an entry, nor a device.
    if (seen.bodies[body].device || find(*t) >= 0) return ACCESS_DENIED;
    change({.what = Change::rename, .body = body, .name = *f, .to = *t});
    return 0;
}

void flush_buffers() {
    called("flush_buffers");
    write_out([](const Change&) { return true; });
}

}  // namespace

const DosFileCalls CALLS = {get_attributes, open,  create, device_info, seek,         read,
                            write,          close, remove, rename,      flush_buffers};

}  // namespace dos_files

// In the tests, the DOS account file's calls are the model's from the start.
DosFileCalls DOS_FILE_CALLS = dos_files::CALLS;

namespace dos_files {

void reset(const std::vector<Entry>& entries) {
    seen = {};
    changes.clear();
    handles.assign(HANDLES, Handle{});
    for (const char* device : DEVICES) seen.entries.push_back({device, new_body(0, true)});
    for (const Entry& e : entries) {
        const int body = new_body(e.attributes, e.device);
        seen.bodies[body].bytes = e.bytes;
        seen.entries.push_back({*dos_name(e.name), body});
    }
    disk = seen;
    DOS_FILE_CALLS = CALLS;
}

std::optional<std::string> dos_name(std::string_view name) {
    static const std::string_view REFUSED = "\"*+,/:;<=>?[\\]| ";
    const std::size_t dot = name.find('.');
    std::string_view stem = name.substr(0, dot);
    std::string_view extension = dot == name.npos ? "" : name.substr(dot + 1);
    if (stem.empty() || extension.find('.') != extension.npos) return std::nullopt;
    std::string out;
    auto take = [&](std::string_view part, std::size_t limit) {
        for (const char c : part.substr(0, limit)) {
            if (static_cast<unsigned char>(c) < ' ' || REFUSED.find(c) != REFUSED.npos)
                return false;
            out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        return true;
    };
    if (!take(stem, 8)) return std::nullopt;
    if (!extension.empty()) {
        out += '.';
        if (!take(extension, 3)) return std::nullopt;
    }
    return out;
}

std::vector<std::string> listing() {
    std::vector<std::string> out;
    for (const auto& [name, body] : seen.entries) {
        const Body& b = seen.bodies[body];
        if (b.device) continue;
        out.push_back(b.attributes & DOS_FOLDER ? name + "/" : name + "=" + b.bytes);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::size_t open_handles() {
    return static_cast<std::size_t>(
        std::count_if(handles.begin(), handles.end(), [](const Handle& h) { return h.body >= 0; }));
}

std::size_t unflushed() {
    return changes.size();
}

void on_each_call(std::function<void(const char*)> h) {
    hook = std::move(h);
}

void each_power_cut(const std::function<void()>& visit) {
    const Folder kept_seen = seen, kept_disk = disk;
    const std::vector<Change> kept_changes = changes;
    const std::vector<Handle> kept_handles = handles;
    // What the visit does is no call of the save under way.
    auto kept_hook = std::move(hook);
    hook = nullptr;
    const std::size_t n = kept_changes.size();
    for (std::size_t chosen = 0; chosen < (std::size_t{1} << n); ++chosen) {
        disk = kept_disk;
        for (std::size_t i = 0; i < n; ++i) {
            if (chosen & (std::size_t{1} << i)) apply(disk, kept_changes[i]);
        }
        seen = disk;
        changes.clear();
        handles.assign(HANDLES, Handle{});
        visit();
    }
    seen = kept_seen;
    disk = kept_disk;
    changes = kept_changes;
    handles = kept_handles;
    hook = std::move(kept_hook);
}

}  // namespace dos_files
