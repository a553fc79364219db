// The file calls of the account file on Linux, as a table that tests
// replace one at a time to make them fail, or all of them with files kept in
// memory.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

#include "accounts/account_file.h"

// The file calls of the save and the load. They are the system's own; tests
// replace one at a time to make it fail, or all of them with files kept in
// memory. Every name is looked up one step at a time, relative to a
// descriptor of the folder that holds it, and every decision is taken from
// fstat of the descriptor then used; a link is read on its own descriptor.
struct AccountFileCalls {
    int (*openat)(int dir, const char* name, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* data, std::size_t size);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    ssize_t (*pwrite)(int fd, const void* data, std::size_t size, off_t offset);
    int (*ftruncate)(int fd, off_t size);
    int (*fsync)(int fd);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*close)(int fd);
    int (*fstat)(int fd, struct stat* info);
    int (*fstatat)(int dir, const char* name, struct stat* info, int flags);
    ssize_t (*readlinkat)(int dir, const char* name, char* target, std::size_t size);
    int (*renameat)(int from_dir, const char* from, int to_dir, const char* to);
    int (*unlinkat)(int dir, const char* name, int flags);
    uid_t (*geteuid)();
};
extern AccountFileCalls ACCOUNT_FILE_CALLS;
// The system's calls, to put back after a test.
extern const AccountFileCalls SYSTEM_FILE_CALLS;
