// The clock that seeds the random source on the hosted platforms: the
// microseconds of the system clock, cut to 32 bits.
#include <chrono>

#include "screen/console.h"

uint32_t clock_seed() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}
