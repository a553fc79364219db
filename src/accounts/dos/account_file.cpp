// The account file on DOS: NAME.DAT in the working folder, the names DOS
// takes, the save (one 8-byte write in place, or a new file put in place by
// a rename) and the load, with DOS's own file calls.
#include "accounts/account_file.h"

#include <cstddef>
#include <cstdint>

#include "accounts/dos/file_calls.h"

// The save's and the load's own steps have names, not an anonymous
// namespace, so that the run-time stop's report names the step that failed.
namespace dos_account_file {

constexpr uint16_t FILE_BYTES = ACCOUNT_FILE_BYTES;

constexpr uint8_t READ_ACCESS = 0;
constexpr uint8_t WRITE_ACCESS = 1;
constexpr uint8_t FROM_START = 0;
constexpr uint8_t FROM_END = 2;

// DOS's error codes that the save and the load tell apart.
constexpr uint16_t FILE_NOT_FOUND = 2;
constexpr uint16_t PATH_NOT_FOUND = 3;
constexpr uint16_t ACCESS_DENIED = 5;
constexpr uint16_t WRITE_PROTECTED = 19;
constexpr uint16_t SHARING_VIOLATION = 32;
constexpr uint16_t LOCK_VIOLATION = 33;
// No code of DOS's: a write that took fewer bytes than it was given.
constexpr uint16_t SHORT_WRITE = 0xFFFF;

// A name as DOS takes it: the characters, then a zero.
struct DosName {
    char text[TEXT_LIMIT + 1];
};

// False when `name` cannot be given to DOS as it is: a zero in it would end
// it early and name another file.
bool dos_name(const Text& name, DosName& out) {
    const std::size_t size = name.size();
    if (size > TEXT_LIMIT) return false;
    for (std::size_t i = 0; i < size; ++i) {
        if (name[i] == '\0') return false;
        out.text[i] = name[i];
    }
    out.text[size] = '\0';
    return true;
}

// The name of the file a save writes before it takes the account file's
// name: the same name with the extension $$$, DOS's own for temporary files.
// DOS is one program at a time, so the game's saves of one account never
// need two of them; one left by a power cut is emptied by the next save.
void temp_name(const DosName& name, DosName& out) {
    std::size_t i = 0;
    for (; name.text[i] != '\0' && name.text[i] != '.' && i < TEXT_LIMIT - 4; ++i) {
        out.text[i] = name.text[i];
    }
    const char extension[] = ".$$$";
    for (std::size_t k = 0; k < sizeof extension; ++k) out.text[i + k] = extension[k];
}

// Raises the run-time stop for a failed DOS call, located at the routine
// that called this. DOS's codes 2 to 6 are the report's own; a share, a
// lock or a disk that may not be written is "Access denied", as these same
// codes are on Windows; any other has no message of its own.
[[noreturn, gnu::noinline]] void dos_error(uint16_t error) {
    void* const where = __builtin_return_address(0);
    if (error == SHORT_WRITE) raise_stop_at(ERR_DISK_FULL, false, where);
    if (error == WRITE_PROTECTED || error == SHARING_VIOLATION || error == LOCK_VIOLATION) {
        raise_stop_at(ERR_ACCESS_DENIED, false, where);
    }
    raise_stop_at(error, error < 2 || error > 6, where);
}

// Closes a handle of a save or load that failed with `error`, and gives that
// error for the stop: the failure the player hears of is the first one.
uint16_t closed_after(uint16_t file, uint16_t error) {
    DOS_FILE_CALLS.close(file);
    return error;
}

// Tells whether the handle is a device (a name of DOS's or of a driver)
// rather than a file: a device never takes or gives an account.
uint16_t device_check(uint16_t file, bool& device) {
    uint16_t info = 0;
    const uint16_t error = DOS_FILE_CALLS.device_info(file, info);
    device = error == 0 && (info & DOS_DEVICE) != 0;
    return error;
}

// 0 when the handle is a file; "Access denied" for a device.
uint16_t file_check(uint16_t file) {
    bool device = false;
    const uint16_t error = device_check(file, device);
    return error != 0 ? error : device ? ACCESS_DENIED : 0;
}

// Writes all 8 bytes at the handle's place.
uint16_t write_bytes(uint16_t file, const AccountBytes& bytes) {
    uint16_t written = 0;
    const uint16_t error = DOS_FILE_CALLS.write(file, bytes, FILE_BYTES, written);
    if (error != 0) return error;
    return written == FILE_BYTES ? 0 : SHORT_WRITE;
}

// Rewrites an account file of `size` bytes (8 or more) through its open
// handle: the 8 bytes in one write at its start, which stays within the
// file's first sector and changes neither its length nor where it lies on
// the disk, so that the disk holds either the old bytes or the new ones.
// A longer file is then cut to 8 bytes; until then its first 8 bytes, all
// a load reads, are already the new ones. The close writes it out.
void rewrite_in_place(uint16_t file, const AccountBytes& bytes, uint32_t size) {
    uint32_t place = 0;
    uint16_t error = DOS_FILE_CALLS.seek(file, FROM_START, 0, place);
    if (error == 0) error = write_bytes(file, bytes);
    uint16_t written = 0;
    if (error == 0 && size > FILE_BYTES) error = DOS_FILE_CALLS.write(file, bytes, 0, written);
    if (error != 0) dos_error(closed_after(file, error));
    error = DOS_FILE_CALLS.close(file);
    if (error != 0) dos_error(error);
}

// Writes the bytes to a new file beside the account file and gives it the
// account file's name. DOS renames only to a name that is free, so an old
// file (`had_file`: one too short to be an account) is removed first; each
// change of the folder is written to the disk before the next. A failure
// removes the new file and stops the run; until the old file is removed it
// is left as it was.
void replace(const DosName& name, const AccountBytes& bytes, bool had_file) {
    DosName temp;
    temp_name(name, temp);
    uint16_t file = 0;
    uint16_t error = DOS_FILE_CALLS.create(temp.text, file);
    if (error != 0) dos_error(error);
    error = file_check(file);
    if (error == 0) error = write_bytes(file, bytes);
    if (error != 0) {
        closed_after(file, error);
        DOS_FILE_CALLS.remove(temp.text);
        dos_error(error);
    }
    // The close writes the new file and its entry to the disk, so that it is
    // whole there before it takes the name.
    error = DOS_FILE_CALLS.close(file);
    if (error == 0 && had_file) {
        error = DOS_FILE_CALLS.remove(name.text);
        if (error == 0) DOS_FILE_CALLS.flush_buffers();
    }
    if (error == 0) error = DOS_FILE_CALLS.rename(temp.text, name.text);
    if (error != 0) {
        DOS_FILE_CALLS.remove(temp.text);
        dos_error(error);
    }
    DOS_FILE_CALLS.flush_buffers();
}

// Whether `upper`, a name in capitals, is one DOS keeps for a device
// whatever extension follows it.
bool device_name(const char* upper, std::size_t size) {
    static const char* const DEVICES[] = {"CON",  "NUL",  "PRN",  "AUX",  "CLOCK$", "COM1",
                                          "COM2", "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};
    for (const char* device : DEVICES) {
        std::size_t i = 0;
        while (i < size && device[i] == upper[i]) ++i;
        if (i == size && device[i] == '\0') return true;
    }
    return false;
}

}  // namespace dos_account_file

using namespace dos_account_file;

bool account_name_allowed(const Text& name) {
    // DOS cuts a name part of more than 8 characters to 8 without a word,
    // which would be another account's file; an empty one is no name.
    const std::size_t size = name.size();
    if (size == 0 || size > 8) return false;
    // The characters DOS takes in no name: controls (DEL among them, which
    // Ctrl+Backspace types), the blank, the dot that starts an extension, the
    // folder and drive marks, the wildcards and the command line's own.
    static const char REFUSED[] = "\"*+,./:;<=>?[\\]|";
    char upper[8];
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c <= ' ' || c == 0x7F) return false;
        for (const char* r = REFUSED; *r != '\0'; ++r) {
            if (c == static_cast<unsigned char>(*r)) return false;
        }
        upper[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    }
    return !device_name(upper, size);
}

void write_account_file(const Text& file_name, const AccountBytes& bytes) {
    DosName name;
    if (!dos_name(file_name, name)) run_error(ERR_INVALID_FILENAME);
    // Opening the file to write it tells what a rewrite would meet: a
    // read-only file or a folder under its name is "Access denied" and stays
    // as it is.
    uint16_t file = 0;
    uint16_t error = DOS_FILE_CALLS.open(name.text, WRITE_ACCESS, file);
    if (error == FILE_NOT_FOUND) {
        replace(name, bytes, false);
        return;
    }
    if (error != 0) dos_error(error);
    error = file_check(file);
    uint32_t size = 0;
    if (error == 0) error = DOS_FILE_CALLS.seek(file, FROM_END, 0, size);
    if (error != 0) dos_error(closed_after(file, error));
    if (size >= FILE_BYTES) {
        rewrite_in_place(file, bytes, size);
        return;
    }
    // A file too short to hold an account is replaced whole: writing past
    // its end would change its length and its place on the disk apart.
    error = DOS_FILE_CALLS.close(file);
    if (error != 0) dos_error(error);
    replace(name, bytes, true);
}

bool read_account_file(const Text& file_name, AccountBytes& bytes, std::size_t& got) {
    DosName name;
    if (!dos_name(file_name, name)) return false;
    // Only a file is an account: no entry, or a folder, is none.
    uint16_t attributes = 0;
    uint16_t error = DOS_FILE_CALLS.get_attributes(name.text, attributes);
    if (error == FILE_NOT_FOUND || error == PATH_NOT_FOUND) return false;
    if (error != 0) dos_error(error);
    if (attributes & DOS_FOLDER) return false;
    uint16_t file = 0;
    error = DOS_FILE_CALLS.open(name.text, READ_ACCESS, file);
    if (error != 0) dos_error(error);
    // A device is no account: nothing is read from it.
    bool device = false;
    error = device_check(file, device);
    if (error != 0) dos_error(closed_after(file, error));
    got = 0;
    while (!device && got < FILE_BYTES) {
        uint16_t n = 0;
        error = DOS_FILE_CALLS.read(file, bytes + got, static_cast<uint16_t>(FILE_BYTES - got), n);
        if (error != 0) dos_error(closed_after(file, error));
        if (n == 0) break;
        got += n;
    }
    error = DOS_FILE_CALLS.close(file);
    if (error != 0) dos_error(error);
    return !device;
}
