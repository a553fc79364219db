// The clock that seeds the random source in the browser: the microseconds of
// the time of day cut to 32 bits, as the hosted library's clock gives them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "screen/console.h"

namespace {

TEST(WebClock, SeedsWithTheMicrosecondsOfTheTimeOfDay) {
    auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    uint32_t expected = static_cast<uint32_t>(now.count());
    uint32_t seed = clock_seed();
    // Both read the same clock a moment apart: within a second, counted
    // round the 32 bits.
    EXPECT_LT(static_cast<uint32_t>(seed - expected), 1000000u) << seed << " " << expected;
}

}  // namespace
