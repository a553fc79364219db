// Account file names on Linux: the game's 8-bit characters in the locale's
// character set. A name typed as "é" is the byte 0xE9 in the game and the
// file "é.dat" (C3 A9) in a UTF-8 folder, which is also the name the game
// gave such a file before it took a character of several bytes as one.
#include "accounts/unix/file_name.h"

#include <langinfo.h>

#include <cstring>

std::string system_file_name(const Text& name) {
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) return name;
    std::string file;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            file += c;
        } else {
            file += static_cast<char>(0xC0 | (byte >> 6));
            file += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return file;
}
