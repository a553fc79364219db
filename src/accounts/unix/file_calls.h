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
