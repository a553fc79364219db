// The account file in the browser: each account is the storage item
// "torvane:NAME.dat" of the page's origin, whose value is the file's bytes
// in hex (account_value.h). The storage calls are the page's (page.js);
// a full or refused storage is the run-time stop.
#include "accounts/account_file.h"

#include <emscripten.h>

#include <string_view>

#include "accounts/web/account_value.h"

namespace {

// The storage's side, in page.js: `name` is the file's name, `length` bytes
// of 8-bit characters. Writing gives 0, or the stop's code for a storage
// that is full (101) or refused (5).
EM_JS(int, storage_write, (const char* name, int length, const char* value, int value_length),
      { return Module.torvaneStorage.write(name, length, value, value_length); });
// Reading gives -1 where the account has no item, -(code + 1) for a
// refused storage (code 5), else the value's length, of which up to `room`
// characters are copied to `value`.
EM_JS(int, storage_read, (const char* name, int length, char* value, int room),
      { return Module.torvaneStorage.read(name, length, value, room); });

}  // namespace

bool account_name_allowed(const Text& name) {
    // A download keeps no '/' or '\' in the file's name; nor does the
    // terminal's folder take a '/'.
    return name.find_first_of("/\\") == Text::npos;
}

void write_account_file(const Text& file_name, const AccountBytes& bytes) {
    char value[ACCOUNT_VALUE_CHARS];
    account_value(bytes, ACCOUNT_FILE_BYTES, value);
    int code = storage_write(file_name.data(), static_cast<int>(file_name.size()), value,
                             static_cast<int>(ACCOUNT_VALUE_CHARS));
    if (code != 0) run_error(code);
}

bool read_account_file(const Text& file_name, AccountBytes& bytes, std::size_t& got) {
    // One character past a whole value tells a longer one.
    char value[ACCOUNT_VALUE_CHARS + 1];
    int length = storage_read(file_name.data(), static_cast<int>(file_name.size()), value,
                              static_cast<int>(sizeof value));
    if (length == -1) return false;
    if (length < -1) run_error(-length - 1);
    std::string_view kept(value, length < static_cast<int>(sizeof value) ? length : sizeof value);
    got = value_bytes(kept, bytes);
    return true;
}

// The page's download and upload use the same rules as the game's save and
// load: the bytes a load reads from a kept value, the value a save keeps,
// and the names the game's prompts take.
extern "C" EMSCRIPTEN_KEEPALIVE int torvane_value_bytes(const char* value, int length,
                                                        unsigned char* bytes) {
    return static_cast<int>(value_bytes(std::string_view(value, length), bytes));
}

extern "C" EMSCRIPTEN_KEEPALIVE void torvane_account_value(const unsigned char* bytes, int count,
                                                           char* value) {
    account_value(bytes, static_cast<std::size_t>(count), value);
}

extern "C" EMSCRIPTEN_KEEPALIVE int torvane_account_name_allowed(const char* name, int length) {
    return account_name_allowed(Text(name, length)) ? 1 : 0;
}
