// The run-time stop and the checked stores: raising, mapping system errors
// to codes, and formatting the report that goes to standard output.
#include "screen/runtime.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Raises the stop located at `where`, the return address into the routine
// that failed; the report's caller lines start there, leaving out the
// stop's own machinery.
[[noreturn]] __attribute__((noinline)) void raise_stop(int code, bool unknown, void* where) {
    RunTimeStop stop{code, unknown, {}};
    void* frames[64];
    int n = backtrace(frames, 64);
    int first = 0;
    while (first < n && frames[first] != where) ++first;
    if (first == n) {
        stop.frames.push_back(where);
        first = 0;
    }
    stop.frames.insert(stop.frames.end(), frames + first, frames + n);
    throw stop;
}

// Offset of a return address within the file it was loaded from, and the
// name of the routine that holds the call (looked up one byte back, since a
// call to a routine that does not return can be a routine's last instruction).
uintptr_t offset_of(void* address, const char** name) {
    Dl_info info{};
    *name = nullptr;
    if (dladdr(static_cast<char*>(address) - 1, &info) == 0 || info.dli_fbase == nullptr) {
        return reinterpret_cast<uintptr_t>(address);
    }
    *name = info.dli_sname;
    return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_fbase);
}

std::string hex8(uintptr_t value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%08lX", static_cast<unsigned long>(value & 0xFFFFFFFFu));
    return buffer;
}

std::string demangled(const char* name) {
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = (status == 0 && plain != nullptr) ? plain : name;
    std::free(plain);
    return result;
}

}  // namespace

void run_error(int code) {
    raise_stop(code, false, __builtin_return_address(0));
}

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
            raise_stop(err, true, where);
    }
    raise_stop(code, false, where);
}

std::string stop_message(const RunTimeStop& stop) {
    if (!stop.unknown) {
        switch (stop.code) {
            case ERR_RANGE_CHECK:
                return "Range check error";
            case ERR_ARITHMETIC_OVERFLOW:
                return "Arithmetic overflow";
            case 2:
                return "File not found";
            case 3:
                return "Invalid filename";
            case 4:
                return "Too many open files";
            case 5:
                return "Access denied";
            case 6:
                return "Invalid file handle";
            case 100:
                return "Read past end of file";
            case 101:
                return "Disk Full";
            case 102:
                return "File not assigned";
            case 103:
                return "File not open";
            case 105:
                return "File not open for output";
            case 106:
                return "Invalid input";
            default:
                break;
        }
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Unknown Run-Time error : %3.3d", stop.code);
    return buffer;
}

std::string stop_report(const RunTimeStop& stop) {
    std::string report = "An unhandled exception occurred at 0x";
    const char* name = nullptr;
    report += hex8(stop.frames.empty() ? 0 : offset_of(stop.frames.front(), &name));
    report += " :\n";
    report += stop_message(stop);
    report += "\n";
    for (void* frame : stop.frames) {
        uintptr_t offset = offset_of(frame, &name);
        report += "  $" + hex8(offset);
        if (name != nullptr) report += "  " + demangled(name);
        report += "\n";
    }
    report += "\n";
    return report;
}

void store(int16_t& target, int value) {
    if (value < std::numeric_limits<int16_t>::min() ||
        value > std::numeric_limits<int16_t>::max()) {
        run_error(ERR_RANGE_CHECK);
    }
    target = static_cast<int16_t>(value);
}

int card_index(int row) {
    if (row < 1 || row > 13) run_error(ERR_RANGE_CHECK);
    return row - 1;
}

Text join(const Text& a, const Text& b) {
    Text joined = a + b;
    if (joined.size() > TEXT_LIMIT) joined.resize(TEXT_LIMIT);
    return joined;
}
