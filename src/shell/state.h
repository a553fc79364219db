// The game state shared by every part of the program, and the card tables
// from which every card is dealt.
#pragma once

#include <array>
#include <cstdint>

#include "screen/runtime.h"

// The game state, read and written in place.
extern int16_t TOTAL_PLAYER;    // the player's money
extern int16_t TOTAL_COMPUTER;  // the computer's money
extern int16_t BET_PLAYER;      // the player's stake in the current hand
extern int16_t BET_COMPUTER;    // the computer's stake in the current hand
extern Text ACCOUNT;            // the account name as typed
extern Text SAVE_NAME;          // the account file name: ACCOUNT followed by ".dat"

// A constant table of thirteen rows, numbered 1 to 13; every index is checked.
template <typename T>
struct CardTable {
    std::array<T, 13> rows;
    const T& operator[](int row) const { return rows[card_index(row)]; }
};

// The card names: constants, so plain strings rather than 13 Texts of 256 bytes.
extern const CardTable<const char*> POINT;
extern const CardTable<int16_t> POINT_VALUE;  // the card values
