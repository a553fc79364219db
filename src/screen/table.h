// The table screen of a match: both sides' lines, the key legend of the
// scene, and the two hand rows.
#pragma once

#include <cstdint>

#include "screen/runtime.h"

// Draws the table screen of scene "bet" or "playing"; any other scene draws nothing.
void PRINT_CRT(Text SCENE, Text ACCOUNTP, int16_t TOTALPLAYER, int16_t TOTALCOMPUTER,
               int16_t BETPLAYER, int16_t BETCOMPUTER);

// Writes the player's hand row at (1,7) and the computer's at (1,19).
void PRINT_CARDS(Text CARDSPLAYER, Text CARDSCOMPUTER);
