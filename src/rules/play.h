// Playing one hand of twenty-one.
#pragma once

// The bound of the computer's draw at a sum of 17 or more: a draw of 0 means
// it stands, anything else one more card; 2 makes it a coin toss.
inline constexpr int COMPUTER_DRAW_BOUND = 2;

// Saves the account, deals and plays one hand until it is settled, then
// waits for a key after "Press any key to continue...".
void PLAY();
