// The account file's bytes as the value the browser keeps, and back.
#include "accounts/web/account_value.h"

namespace {

constexpr char DIGITS[] = "0123456789abcdef";
constexpr std::size_t FILE_BYTES = ACCOUNT_VALUE_CHARS / 2;

// Gives -1 for a character that is no hex digit, which value_bytes tests before it combines a
// pair.
int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void account_value(const unsigned char* bytes, std::size_t count, char* value) {
    for (std::size_t i = 0; i < count; ++i) {
        // High half first: 0x3C becomes "3c". No closing null is written.
        value[2 * i] = DIGITS[bytes[i] >> 4];
        value[2 * i + 1] = DIGITS[bytes[i] & 0x0F];
    }
}

std::size_t value_bytes(std::string_view value, unsigned char* bytes) {
    std::size_t got = 0;
    // Needs both characters of a pair, so a lone last digit is dropped: 5 digits give 2 bytes.
    while (got < FILE_BYTES && 2 * got + 1 < value.size()) {
        int high = digit(value[2 * got]);
        int low = digit(value[2 * got + 1]);
        if (high < 0 || low < 0) break;
        bytes[got++] = static_cast<unsigned char>(high << 4 | low);
    }
    // Eight good pairs in a longer value, say 17 characters, count as 7 bytes, so it never passes
    // for a whole file; the eighth byte is already in `bytes`.
    if (got == FILE_BYTES && value.size() != ACCOUNT_VALUE_CHARS) --got;
    return got;
}
