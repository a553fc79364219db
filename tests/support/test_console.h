// The test console: runs the game's console without a terminal, on a script
// of keys and of random draws, with pauses recorded instead of slept, and the
// screen read back as rows of text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Runs the console without a terminal: keys come from `keys` (running out is
// an end of input), random draws from `draw` (given the bound n), pauses are
// recorded instead of slept. `before_read`, if set, runs before every key read,
// the second code of a key without a character included.
void start_test_console(std::vector<int> keys, std::function<int(int)> draw = {},
                        std::function<void()> before_read = {});
// Draws taken in order from a list; each must lie below its bound, and
// running out fails the test that forgot one.
std::function<int(int)> scripted_draws(std::vector<int> draws);
// Keys of a string, one event per byte.
std::vector<int> keys_of(const std::string& s);
// Pauses recorded by the test console, in milliseconds, in order.
const std::vector<int>& recorded_pauses();
// Runs `at_pause` at every pause of the test console from now on (with its
// milliseconds), so that a test sees the screen the player waits on.
void on_test_pause(std::function<void(int)> at_pause);
// Scripted keys not yet read.
std::size_t keys_left();
// The screen model as 25 strings of 80 characters.
std::vector<std::string> screen_rows();
// Lets go of what the test console holds (its keys, draws and hooks).
void release_test_console();
