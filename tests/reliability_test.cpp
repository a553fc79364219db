// Regressions found by the reliability work (fuzzing, fault injection)
// that have no better home among the other tests.
#include <gtest/gtest.h>

#include <vector>

#include "screen/console.h"
#include "support/test_console.h"

// The fuzz target checks the game at every key read through the test hook;
// a key without a character is two reads, and the second one must be seen
// too, or a hand closed by the second code of such a key goes unchecked.
TEST(TestHook, BeforeReadRunsForBothCodesOfAKeyWithoutACharacter) {
    std::vector<int> seen;
    start_test_console({extended(80), 'a'}, {},
                       [&] { seen.push_back(static_cast<int>(keys_left())); });
    EXPECT_EQ(read_key(), '\0');
    EXPECT_EQ(read_key(), 80);
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(seen, (std::vector<int>{2, 1, 1}));
}
