// The account file on this platform's file system: the name rule, the save
// and the load. The game's routines hold the file's name and bytes; one
// implementation for each platform does the file calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/runtime.h"

// The account file's size: four little-endian 16-bit values.
inline constexpr std::size_t ACCOUNT_FILE_BYTES = 8;
using AccountBytes = unsigned char[ACCOUNT_FILE_BYTES];

// The names of the temporary files a save of the file `file_name` writes
// beside it before they take its place: this text and six more characters.
// A leading dot hides them on Linux; every platform uses the same names.
Text save_temp_prefix(const Text& file_name);

// The six letters or digits that follow the prefix in one try of a
// temporary name, drawn from `state`: a source of the save's own, which
// each platform seeds once from its clock and process, so that the game's
// random source (and a test's script of it) is left alone.
Text temp_name_letters(uint64_t& state);

// Whether a typed account name may name a file in the working folder: false
// for a name that would reach outside it, or name something that is no file.
bool account_name_allowed(const Text& name);

// Replaces the account file `file_name` in the working folder with `bytes`,
// whole or not at all. A failure is the run-time stop.
void write_account_file(const Text& file_name, const AccountBytes& bytes);

// Reads the account file `file_name` in the working folder: false when there
// is no account file of that name, true once up to 8 bytes have been read
// into `bytes` (their count in `got`) and the file closed. Any other failure
// is the run-time stop.
bool read_account_file(const Text& file_name, AccountBytes& bytes, std::size_t& got);
