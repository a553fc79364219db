// The account file and the opening and loading of accounts.
#pragma once

#include "screen/runtime.h"

// Writes TOTAL_PLAYER, TOTAL_COMPUTER, BET_PLAYER and BET_COMPUTER to the
// account file SAVE_NAME: 8 bytes, little-endian, replaced whole or not at all.
void SAVE();

// Asks for a new account name and sets up a new match: 1000 each, no stakes.
void NEWGAME_INIT();

// Asks for a saved account, loads it and runs its match.
void LOADGAME();
