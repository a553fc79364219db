// The run-time stop for a failed system call on Linux: errno mapped to the
// report's codes.
#include "screen/unix/errno_stop.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "screen/runtime.h"
#include "stop_of.h"

namespace {

TEST(RunTimeStop, SystemErrorsMapToCodes) {
    // Several errnos share one message. One with no message of its own shows its number padded to
    // three digits: EIO is 5 on Linux, so 005, and ELOOP is 40, so 040.
    const std::pair<int, const char*> cases[] = {
        {ENOENT, "File not found"},
        {ENAMETOOLONG, "Invalid filename"},
        {EMFILE, "Too many open files"},
        {ENFILE, "Too many open files"},
        {EACCES, "Access denied"},
        {EPERM, "Access denied"},
        {EROFS, "Access denied"},
        {EISDIR, "Access denied"},
        {EBADF, "Invalid file handle"},
        {ENOSPC, "Disk Full"},
        {EDQUOT, "Disk Full"},
        {EIO, "Unknown Run-Time error : 005"},
        {ELOOP, "Unknown Run-Time error : 040"},
    };
    for (auto [err, message] : cases) {
        // The capture copies err under its own name, since a lambda could not capture a structured
        // binding directly before C++20. A mismatch prints the errno, which tells the rows apart.
        EXPECT_EQ(stop_message(stop_of([err = err] { io_error(err); })), message) << err;
    }
}

}  // namespace
