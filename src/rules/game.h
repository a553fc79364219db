// The match loop with the betting, and the two wrappers that hand the game
// state to the table screen and to the verdict.
#pragma once

#include "screen/runtime.h"

// Runs one match on the game state until the verdict is "win" or "fail".
void GAME();

// Draws the table screen of SCENE from the game state.
void PRINT(Text SCENE);

// The match verdict of the game state's money.
Text WIN_FAIL();
