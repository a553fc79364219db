// The account file as the browser keeps it: the value of its storage item,
// the file's 8 bytes as 16 lowercase hexadecimal digits in file order. Free
// of emscripten, so that its tests run on every platform.
#pragma once

#include <cstddef>
#include <string_view>

// The characters of the value of a whole account file.
inline constexpr std::size_t ACCOUNT_VALUE_CHARS = 16;

// Writes the value of `count` bytes (2 x count digits) to `value`.
void account_value(const unsigned char* bytes, std::size_t count, char* value);

// The bytes of a kept value, as a load reads them from a file: the value's
// leading pairs of hexadecimal digits, of either case, up to 8. A value that
// is not 16 hex digits reads as a file cut short before its first fault, and
// never as a whole one, so that its load ends in "Read past end of file".
// Gives the count of bytes written to `bytes` (room for 8).
std::size_t value_bytes(std::string_view value, unsigned char* bytes);
