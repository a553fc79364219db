// Windows error codes mapped to the run-time stop's codes. The DOS codes the
// report numbers are Windows' own for the first few, so most map to
// themselves; the rest map as their errno twins do on Linux.
#include "screen/windows/system_error.h"

#include <windows.h>

namespace {

// Windows' own code for an exhausted disk quota, which MinGW's headers lack.
constexpr DWORD DISK_QUOTA_EXCEEDED = 1295;

// The report's code for a Windows error code, and whether it is one without
// a message of its own ("Unknown Run-Time error").
struct StopCode {
    int code;
    bool unknown;
};

StopCode stop_code_for(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return {ERR_FILE_NOT_FOUND, false};
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
            return {ERR_INVALID_FILENAME, false};
        case ERROR_TOO_MANY_OPEN_FILES:
            return {ERR_TOO_MANY_OPEN_FILES, false};
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return {ERR_ACCESS_DENIED, false};
        case ERROR_INVALID_HANDLE:
            return {ERR_INVALID_HANDLE, false};
        case ERROR_HANDLE_EOF:
            return {ERR_READ_PAST_END, false};
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case DISK_QUOTA_EXCEEDED:
            return {ERR_DISK_FULL, false};
        default:
            return {static_cast<int>(error), true};
    }
}

}  // namespace

void windows_error_at(unsigned long error, void* where) {
    const StopCode stop = stop_code_for(error);
    raise_stop_at(stop.code, stop.unknown, where);
}

void windows_error(unsigned long error) {
    windows_error_at(error, __builtin_return_address(0));
}
