// A model of DOS's files behind the account file's DOS calls, so that the
// DOS save and load run natively: one folder of 8.3 names that DOS folds to
// capitals (a longer name part or extension cut short, as DOS cuts it), the
// device names, read-only files and folders, handles, what DOS still holds
// in its buffers and what is on the disk, and the states a power cut could
// leave. No call of the model reaches the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/dos/file_calls.h"

namespace dos_files {

inline constexpr uint16_t READ_ONLY = 0x01;

// One entry to lay out: a file with its bytes and attributes (READ_ONLY,
// DOS_FOLDER for a folder), or the name of a device a driver installed.
struct Entry {
    std::string name{};
    std::string bytes{};
    uint16_t attributes = 0;
    bool device = false;
};

// The model's DOS calls.
extern const DosFileCalls CALLS;

// Lays out the folder afresh with these entries, all of them on the disk, no
// handle open, and routes DOS_FILE_CALLS to the model.
void reset(const std::vector<Entry>& entries);

// The name DOS gives `name`: in capitals, the part before the dot cut to 8
// characters and the extension to 3. None when DOS takes no such name.
std::optional<std::string> dos_name(std::string_view name);

// Every file of the folder as DOS sees it now, "NAME.EXT=bytes" in name
// order (folders as "NAME/").
std::vector<std::string> listing();

// How many handles are open.
std::size_t open_handles();

// How many changes DOS holds in its buffers only.
std::size_t unflushed();

// Called before every call of CALLS, with its name; empty for none.
void on_each_call(std::function<void(const char* call)> hook);

// Puts the model in every state a power cut now could leave, one after the
// other, and calls `visit` in each: DOS and its handles are gone, and every
// change that only DOS's buffers held is lost or kept, in every combination,
// each whole or not at all, as a sector is written. Afterwards the model is
// as it was.
void each_power_cut(const std::function<void()>& visit);

}  // namespace dos_files
