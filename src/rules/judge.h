// Settling a hand.
#pragma once

#include <cstdint>

#include "screen/runtime.h"

// Settles a decided hand: shows the result labels on the hand rows, pays the
// stakes into the money and sets both stand flags. An undecided hand
// (neither sum above 21, not both stood) is left exactly as it was.
void JUDGE(int16_t SUM_PLAYER, int16_t SUM_COMPUTER, int16_t& QUIT_PLAYER, int16_t& QUIT_COMPUTER,
           Text CARDS_PLAYER, Text CARDS_COMPUTER);
