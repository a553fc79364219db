// The account file and the opening and loading of accounts.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

#include "screen/runtime.h"

// The file calls of the save and the load. They are the system's own; tests
// replace one at a time to make it fail, or all of them with files kept in
// memory.
struct AccountFileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* data, std::size_t size);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    ssize_t (*pwrite)(int fd, const void* data, std::size_t size, off_t offset);
    int (*ftruncate)(int fd, off_t size);
    int (*fsync)(int fd);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*stat)(const char* path, struct stat* info);
    int (*lstat)(const char* path, struct stat* info);
    ssize_t (*readlink)(const char* path, char* target, std::size_t size);
    // Whether this process may use `path` so (W_OK and the like), by its
    // effective ids.
    int (*access)(const char* path, int how);
    uid_t (*geteuid)();
};
extern AccountFileCalls ACCOUNT_FILE_CALLS;
// The system's calls, to put back after a test.
extern const AccountFileCalls SYSTEM_FILE_CALLS;

// The names of the temporary files a save of the file `file_name` writes
// before they take its place: this text and six more characters.
Text save_temp_prefix(const Text& file_name);

// Writes TOTAL_PLAYER, TOTAL_COMPUTER, BET_PLAYER and BET_COMPUTER to the
// account file SAVE_NAME: 8 bytes, little-endian, replaced whole or not at all.
void SAVE();

// Asks for a new account name and sets up a new match: 1000 each, no stakes.
void NEWGAME_INIT();

// Asks for a saved account, loads it and runs its match.
void LOADGAME();
