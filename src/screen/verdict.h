// The match verdict from two money values, with its end screens.
#pragma once

#include <cstdint>

#include "screen/runtime.h"

// "fail" when the player's money is 0, "win" when the computer's is 0 (also
// when both are), the empty text otherwise; a decided verdict draws its end screen.
Text WIN_FAIL_U(int16_t TOTAL_PLAYER_U, int16_t TOTAL_COMPUTER_U);
