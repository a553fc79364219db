// The game state and the card tables.
#include "shell/state.h"

int16_t TOTAL_PLAYER = 0;
int16_t TOTAL_COMPUTER = 0;
int16_t BET_PLAYER = 0;
int16_t BET_COMPUTER = 0;
Text ACCOUNT;
Text SAVE_NAME;

const CardTable<const char*> POINT = {
    {"1", "2", "3", "4", "5", "6", "7", "8", "9", "J", "Q", "K", "A"}};
const CardTable<int16_t> POINT_VALUE = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10, 11}};
