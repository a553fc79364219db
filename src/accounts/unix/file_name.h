// The name an account file has on this system, from its name in the game:
// the game's 8-bit characters as the system's file names spell them.
#pragma once

#include <string>

#include "screen/runtime.h"

// The file name of the account file named `name` in the game. In a UTF-8
// locale (the terminal's character set) each byte from 0x80 up is the
// character of that number (Latin-1), written in UTF-8, so that the file's
// name shows the character typed; in any other locale the bytes as they are.
std::string system_file_name(const Text& name);
