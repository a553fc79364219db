// The name the file system gives an account file: the game's 8-bit name as
// the working folder's entries spell it.
#pragma once

#include <string>

#include "screen/runtime.h"

// The file system's name for the account file `name`.
std::string system_file_name(const Text& name);
