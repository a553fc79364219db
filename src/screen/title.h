// The title screen.
#pragma once

// Draws the title screen and waits for one key, whose value is not looked at.
void README();
