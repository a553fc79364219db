// The run-time stop for a failed system call on Linux: the errno values the
// account file and the terminal meet, mapped to the report's codes.
#include "screen/unix/errno_stop.h"

#include <cerrno>

#include "screen/runtime.h"

void io_error(int err) {
    void* where = __builtin_return_address(0);
    int code;
    switch (err) {
        case ENOENT:
            code = ERR_FILE_NOT_FOUND;
            break;
        case ENAMETOOLONG:
            code = ERR_INVALID_FILENAME;
            break;
        case EMFILE:
        case ENFILE:
            code = ERR_TOO_MANY_OPEN_FILES;
            break;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            code = ERR_ACCESS_DENIED;
            break;
        case EBADF:
            code = ERR_INVALID_HANDLE;
            break;
        case ENOSPC:
        case EDQUOT:
            code = ERR_DISK_FULL;
            break;
        default:
            raise_stop_at(err, true, where);
    }
    raise_stop_at(code, false, where);
}
