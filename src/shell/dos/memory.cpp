// What the compiler's code calls on its own: the four memory routines for
// copies and clears of records, and the handler of a call to a routine
// without a body. The program links no C library.
#include <cstddef>

#include "screen/runtime.h"

// Turbo Pascal's number for a call to an abstract method.
constexpr int ERR_ABSTRACT_CALL = 211;

extern "C" {

void* memcpy(void* dest, const void* src, std::size_t n) {
    auto* d = static_cast<unsigned char*>(dest);
    const auto* s = static_cast<const unsigned char*>(src);
    while (n-- != 0) *d++ = *s++;
    return dest;
}

void* memmove(void* dest, const void* src, std::size_t n) {
    auto* d = static_cast<unsigned char*>(dest);
    const auto* s = static_cast<const unsigned char*>(src);
    if (d < s) {
        while (n-- != 0) *d++ = *s++;
    } else {
        while (n-- != 0) d[n] = s[n];
    }
    return dest;
}

void* memset(void* dest, int c, std::size_t n) {
    auto* d = static_cast<unsigned char*>(dest);
    while (n-- != 0) *d++ = static_cast<unsigned char>(c);
    return dest;
}

int memcmp(const void* a, const void* b, std::size_t n) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (; n != 0; --n, ++x, ++y) {
        if (*x != *y) return *x < *y ? -1 : 1;
    }
    return 0;
}
}

extern "C" void __cxa_pure_virtual() {
    raise_stop_at(ERR_ABSTRACT_CALL, true, __builtin_return_address(0));
}
