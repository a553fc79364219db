// The run-time stop and the checked stores: raising, and formatting the
// report that goes to standard output.
#include "screen/runtime.h"

#include <limits>

#include "screen/stack.h"

namespace {

// Eight upper-case hexadecimal digits of the low 32 bits of `value`.
void write_hex8(uintptr_t value, FunctionRef<void(const char*, std::size_t)> out) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    const auto bits = static_cast<uint32_t>(value);
    char digits[8];
    // Each digit comes from four bits, the highest first: the shift runs from 28 down to 0, so
    // 0x1A2B gives 00001A2B with its leading zeros kept.
    for (int i = 0; i < 8; ++i) digits[i] = DIGITS[(bits >> (28 - 4 * i)) & 0xF];
    out(digits, sizeof digits);
}

void write_piece(const char* s, FunctionRef<void(const char*, std::size_t)> out) {
    std::size_t n = 0;
    while (s[n] != '\0') ++n;
    out(s, n);
}

}  // namespace

// The decimal digits of `value`, at least `least` of them, after a minus sign
// if it is negative.
Text decimal(int value, int least) {
    auto magnitude = static_cast<uint32_t>(value);
    // Negating in unsigned arithmetic keeps the lowest int valid: -2147483648 has the magnitude
    // 2147483648, which an int cannot hold.
    if (value < 0) magnitude = 0u - magnitude;
    // Ten places hold the longest 32-bit magnitude, so `least` must not exceed 10.
    char digits[10];
    int n = 0;
    // The digits come out last one first, and the loop runs at least once so that 0 still gives a
    // digit. With `least` 3, the value 5 is stored as 5, 0, 0 and read back as 005.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (n < least) digits[n++] = '0';
    Text text;
    if (value < 0) text.push_back('-');
    while (n > 0) text.push_back(digits[--n]);
    return text;
}

void raise_stop_at(int code, bool unknown, void* where) {
    raise_stop(RunTimeStop{code, unknown, capture_frames(where)});
}

void run_error(int code) {
    // The return address lies in the routine that called run_error, so a stop from store or
    // card_index is reported there and not here.
    raise_stop_at(code, false, __builtin_return_address(0));
}

Text stop_message(const RunTimeStop& stop) {
    // The flag is tested before the code, because a system error number may equal a listed one: an
    // unknown 2 gives "Unknown Run-Time error : 002", not "File not found".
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
    return join("Unknown Run-Time error : ", decimal(stop.code, 3));
}

void write_stop_report(const RunTimeStop& stop, FunctionRef<void(const char*, std::size_t)> out) {
    Text name;
    write_piece("An unhandled exception occurred at 0x", out);
    // The heading repeats the offset of the innermost frame, which also has its own line below;
    // without frames it shows 00000000.
    write_hex8(stop.frames.empty() ? 0 : frame_offset(stop.frames.front(), name), out);
    write_piece(" :\n", out);
    const Text message = stop_message(stop);
    out(message.data(), message.size());
    write_piece("\n", out);
    for (void* frame : stop.frames) {
        const uintptr_t offset = frame_offset(frame, name);
        write_piece("  $", out);
        write_hex8(offset, out);
        if (!name.empty()) {
            write_piece("  ", out);
            out(name.data(), name.size());
        }
        write_piece("\n", out);
    }
    write_piece("\n", out);
}

void store(int16_t& target, int value) {
    // The check must precede the cast, which would turn 32768 into -32768. run_error does not
    // return, so a failing value never reaches `target`.
    if (value < std::numeric_limits<int16_t>::min() ||
        value > std::numeric_limits<int16_t>::max()) {
        run_error(ERR_RANGE_CHECK);
    }
    target = static_cast<int16_t>(value);
}

int card_index(int row) {
    // Row 1 gives 0 and row 13 gives 12; 0 and 14 raise the stop.
    if (row < 1 || row > 13) run_error(ERR_RANGE_CHECK);
    return row - 1;
}

Text join(const Text& a, const Text& b) {
    return a + b;
}
