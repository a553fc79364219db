// The browser's keydown events as console events: a character up to U+00FF
// as its byte, a key without one as the PC code of the shared key table,
// chosen by the key's place on the keyboard (KeyboardEvent.code). Free of
// emscripten, so that its table test runs on every platform.
#pragma once

#include <string_view>

// The modifier keys held, as the page passes them.
enum : int { BROWSER_SHIFT = 1, BROWSER_CTRL = 2, BROWSER_ALT = 4, BROWSER_META = 8 };

// What a keydown event gives: a console event, NO_KEY_EVENT for a key the
// game does not read (the browser keeps it), or KEY_INTERRUPT for Ctrl+C,
// which ends the game as Ctrl-C does in a terminal.
inline constexpr int NO_KEY_EVENT = -1;
inline constexpr int KEY_INTERRUPT = -2;

// The event of a keydown with KeyboardEvent's `code` and `key` (its
// character in UTF-8, or its name) and the modifiers held.
int browser_key_event(std::string_view code, std::string_view key, int modifiers);
