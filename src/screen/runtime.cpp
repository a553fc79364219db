// The run-time stop and the checked stores: raising, and formatting the
// report that goes to standard output.
#include "screen/runtime.h"

#include <cstdio>
#include <limits>

#include "screen/stack.h"

namespace {

std::string hex8(uintptr_t value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%08lX", static_cast<unsigned long>(value & 0xFFFFFFFFu));
    return buffer;
}

}  // namespace

void raise_stop_at(int code, bool unknown, void* where) {
    throw RunTimeStop{code, unknown, capture_frames(where)};
}

void run_error(int code) {
    raise_stop_at(code, false, __builtin_return_address(0));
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
    std::string name;
    report += hex8(stop.frames.empty() ? 0 : frame_offset(stop.frames.front(), name));
    report += " :\n";
    report += stop_message(stop);
    report += "\n";
    for (void* frame : stop.frames) {
        uintptr_t offset = frame_offset(frame, name);
        report += "  $" + hex8(offset);
        if (!name.empty()) report += "  " + name;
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
