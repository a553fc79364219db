// The account file on Windows: the name rule, the save by a temporary file
// renamed over the account file, its rewrite in place, and the load, with
// the Win32 file calls.
#include "accounts/account_file.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "accounts/windows/file_calls.h"
#include "screen/windows/system_error.h"

// The save's own steps have names of their own, not an anonymous namespace,
// so that the run-time stop's report names the step that failed: it names
// each frame by the routines the program exports.
namespace windows_account_file {

HANDLE system_create_file(const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                          DWORD attributes) {
    return ::CreateFileW(path, access, share, nullptr, disposition, attributes, nullptr);
}
BOOL system_read_file(HANDLE file, void* data, DWORD size, DWORD* got) {
    return ::ReadFile(file, data, size, got, nullptr);
}
BOOL system_write_file(HANDLE file, const void* data, DWORD size, DWORD* written) {
    return ::WriteFile(file, data, size, written, nullptr);
}
void system_sleep(DWORD milliseconds) {
    ::Sleep(milliseconds);
}

constexpr DWORD FILE_BYTES = ACCOUNT_FILE_BYTES;
// Every open lets other games, indexers and virus scanners read, write,
// rename and delete the file meanwhile, so that none of them stops a save.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Names tried for a save's temporary file before the save gives up.
constexpr int TEMP_ATTEMPTS = 100;

bool sharing_error(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Runs `call` until it succeeds or fails for another reason than another
// program's share or lock, at most SHARING_TRIES times. The last failure's
// error is left for GetLastError.
template <class Call>
bool retried(Call call, bool also_denied = false) {
    for (int tries = 1;; ++tries) {
        if (call()) return true;
        const DWORD error = ::GetLastError();
        const bool passing = sharing_error(error) || (also_denied && error == ERROR_ACCESS_DENIED);
        if (tries == SHARING_TRIES || !passing) return false;
        ACCOUNT_FILE_CALLS.sleep(SHARING_WAIT_MS);
        ::SetLastError(error);
    }
}

// Removes a file of the save's own, waiting for a share as an open does.
void remove_file(const std::wstring& path) {
    retried([&] { return ACCOUNT_FILE_CALLS.delete_file(path.c_str()); });
}

HANDLE open_file(const std::wstring& path, DWORD access, DWORD disposition,
                 DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    HANDLE file = INVALID_HANDLE_VALUE;
    retried([&] {
        file = ACCOUNT_FILE_CALLS.create_file(path.c_str(), access, SHARE_ALL, disposition,
                                              attributes);
        return file != INVALID_HANDLE_VALUE;
    });
    return file;
}

// The name's bytes as the console gave them: each one the character
// U+0000-U+00FF of its value (Latin-1).
std::wstring wide(const Text& text) {
    std::wstring w;
    for (unsigned char c : text) w += static_cast<wchar_t>(c);
    return w;
}

// The working folder in the form that takes every name as it is, with no
// limit of 260 characters on the whole path: "\\?\" and the folder, ending
// in a backslash.
std::wstring working_folder() {
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
        if (n == 0) windows_error(::GetLastError());
        if (n < folder.size()) {
            folder.resize(n);
            break;
        }
        folder.resize(n);  // n counts the closing null here
    }
    if (folder.rfind(L"\\\\?\\", 0) == 0) {
        // Already in that form.
    } else if (folder.rfind(L"\\\\", 0) == 0) {
        folder = L"\\\\?\\UNC\\" + folder.substr(2);  // a shared folder: \\server\share
    } else {
        folder = L"\\\\?\\" + folder;
    }
    if (folder.back() != L'\\') folder += L'\\';
    return folder;
}

// The letters of the next temporary name, from a source seeded once.
std::wstring next_temp_letters() {
    static uint64_t state = (static_cast<uint64_t>(::GetTickCount64()) << 20) ^
                            (static_cast<uint64_t>(::GetCurrentProcessId()) << 40) ^
                            reinterpret_cast<uintptr_t>(&state);
    return wide(temp_name_letters(state));
}

// Creates a temporary file of this save's own: the prefix and six letters or
// digits, made only where no entry has that name (CREATE_NEW). The handle
// may write the file and rename it; INVALID_HANDLE_VALUE, with the error
// left for GetLastError, when it cannot be made. It gets `attributes`.
HANDLE create_temp(const std::wstring& prefix, std::wstring& name, DWORD attributes) {
    for (int attempt = 0; attempt < TEMP_ATTEMPTS; ++attempt) {
        name = prefix + next_temp_letters();
        HANDLE file = open_file(name, GENERIC_WRITE | DELETE, CREATE_NEW, attributes);
        if (file != INVALID_HANDLE_VALUE) return file;
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            name.clear();  // nothing of ours was made
            return INVALID_HANDLE_VALUE;
        }
    }
    name.clear();
    ::SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// Closes a handle of a save or load that failed, and gives the error that
// failed it (GetLastError, or `error` where given), for the stop.
DWORD closed_after(HANDLE file, DWORD error = ERROR_SUCCESS) {
    if (error == ERROR_SUCCESS) error = ::GetLastError();
    if (file != INVALID_HANDLE_VALUE) ACCOUNT_FILE_CALLS.close_handle(file);
    return error;
}

// Writes the 8 bytes at the handle's place; false with the error set.
bool write_bytes(HANDLE file, const unsigned char* bytes) {
    DWORD written = 0;
    while (written < FILE_BYTES) {
        DWORD n = 0;
        if (!ACCOUNT_FILE_CALLS.write_file(file, bytes + written, FILE_BYTES - written, &n)) {
            return false;
        }
        if (n == 0) {
            // A write that takes nothing means the disk is full.
            ::SetLastError(ERROR_DISK_FULL);
            return false;
        }
        written += n;
    }
    return true;
}

// Rewrites the account file through its open handle, which keeps its other
// names and where its link leads: all 8 bytes in one write at its start,
// then the file cut to 8 bytes and flushed. The handle is closed.
void rewrite_in_place(HANDLE file, const unsigned char* bytes) {
    DWORD n = 0;
    if (!ACCOUNT_FILE_CALLS.write_file(file, bytes, FILE_BYTES, &n)) {
        windows_error(closed_after(file));
    }
    // Only a full disk takes part of 8 bytes.
    if (n != FILE_BYTES) windows_error(closed_after(file, ERROR_DISK_FULL));
    if (!ACCOUNT_FILE_CALLS.set_end_of_file(file)) windows_error(closed_after(file));
    if (!ACCOUNT_FILE_CALLS.flush_file_buffers(file)) windows_error(closed_after(file));
    if (!ACCOUNT_FILE_CALLS.close_handle(file)) windows_error(::GetLastError());
}

// Whether a rename by handle failed because this system or file system
// does not have it (before Windows 10 1607, or FAT and network folders).
bool rename_unsupported(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED ||
           error == ERROR_INVALID_LEVEL;
}

// Puts the temporary file in the account file's place, replacing it: by its
// handle with POSIX semantics, so that a game reading the old file meanwhile
// does not hold the rename up, else by its name. The handle is closed (and
// set to INVALID_HANDLE_VALUE) on the way. False with the error set, and
// `held` set where the rename by name was denied to the end: that is how a
// system without POSIX renames answers while another game has the old file
// open.
bool put_in_place(HANDLE& temp_file, const std::wstring& temp, const std::wstring& path,
                  const std::wstring& name, bool& held) {
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    info->RootDirectory = nullptr;
    // A name without a folder renames the file within its own folder.
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    name.copy(info->FileName, name.size());
    const bool renamed = retried([&] {
        return ACCOUNT_FILE_CALLS.set_file_information(temp_file, RENAME_INFO_EX, info,
                                                       static_cast<DWORD>(buffer.size()));
    });
    const DWORD error = ::GetLastError();
    HANDLE closing = temp_file;
    temp_file = INVALID_HANDLE_VALUE;
    const bool closed = ACCOUNT_FILE_CALLS.close_handle(closing);
    if (renamed) return closed;
    if (!rename_unsupported(error)) {
        ::SetLastError(error);
        return false;
    }
    if (!closed) return false;
    // By name: a game that has the old file open for a moment denies the
    // replacement until it closes it, so that is retried as a share is.
    const bool moved = retried(
        [&] {
            return ACCOUNT_FILE_CALLS.move_file(temp.c_str(), path.c_str(),
                                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        },
        true);
    held = !moved && ::GetLastError() == ERROR_ACCESS_DENIED;
    return moved;
}

// The attributes of an account file that its new bytes keep, as a plain
// rewrite keeps them: hidden, system, to be archived, not to be indexed.
constexpr DWORD KEPT_ATTRIBUTES = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Writes the bytes to a temporary file beside the account file, flushes it
// and renames it over the account file (`old`: the one there now, or null).
// Any failure removes the temporary file, leaves the account file as it was
// and stops the run.
void replace(const std::wstring& folder, const std::wstring& name, const Text& file_name,
             const unsigned char* bytes, const BY_HANDLE_FILE_INFORMATION* old) {
    const DWORD kept = old ? old->dwFileAttributes & KEPT_ATTRIBUTES : 0;
    std::wstring temp;
    HANDLE file = create_temp(folder + wide(save_temp_prefix(file_name)), temp,
                              kept ? kept : FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE) windows_error(::GetLastError());
    // Any failure: the temporary file goes, the account file stays as it was.
    auto abandon = [&] {
        const DWORD error = closed_after(file);
        remove_file(temp);
        return error;
    };
    if (!write_bytes(file, bytes)) windows_error(abandon());
    if (!ACCOUNT_FILE_CALLS.flush_file_buffers(file)) windows_error(abandon());
    bool held = false;
    if (put_in_place(file, temp, folder + name, name, held)) return;
    if (!held || !old) windows_error(abandon());
    // Another game keeps opening the old file: it is written where it
    // stands, as a plain rewrite would, rather than the save stopping.
    remove_file(temp);
    HANDLE in_place = open_file(folder + name, GENERIC_WRITE, OPEN_EXISTING);
    if (in_place == INVALID_HANDLE_VALUE) windows_error(::GetLastError());
    rewrite_in_place(in_place, bytes);
}

// Whether `text` is, in any letter case, one of the names Windows keeps for
// its devices: CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9 (also with the
// superscript digits 1 to 3 of Latin-1), CONIN$ and CONOUT$.
bool device_name(const Text& text) {
    std::string upper;
    for (unsigned char c : text) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
        upper == "CONOUT$") {
        return true;
    }
    if (upper.size() != 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)) {
        return false;
    }
    const auto digit = static_cast<unsigned char>(upper[3]);
    return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

}  // namespace windows_account_file

using namespace windows_account_file;

const AccountFileCalls SYSTEM_FILE_CALLS = {
    system_create_file,
    system_read_file,
    system_write_file,
    ::SetEndOfFile,
    ::FlushFileBuffers,
    ::GetFileInformationByHandle,
    ::SetFileInformationByHandle,
    ::MoveFileExW,
    ::DeleteFileW,
    ::CloseHandle,
    ::GetFileAttributesW,
    system_sleep,
};
AccountFileCalls ACCOUNT_FILE_CALLS = SYSTEM_FILE_CALLS;

bool account_name_allowed(const Text& name) {
    // A '\' or '/' would reach outside the working folder, a ':' name a drive
    // or another stream of a file.
    if (name.find_first_of("\\/:") != Text::npos) return false;
    // Windows takes a name whose part before its first dot, without trailing
    // blanks, is a device's name as that device, whatever follows.
    std::string stem = std::string(name).substr(0, name.find('.'));
    stem.erase(stem.find_last_not_of(' ') + 1);
    // Every other name is taken as typed: the file calls use the form of
    // path that keeps it so, trailing dots and blanks of a cut name included.
    return !device_name(stem);
}

void write_account_file(const Text& file_name, const AccountBytes& bytes) {
    const std::wstring folder = working_folder();
    const std::wstring name = wide(file_name);
    const std::wstring path = folder + name;
    // Opening the file to write it tells what a plain rewrite would meet: a
    // read-only file, or one that may not be written, or a folder under its
    // name, is "Access denied" and stays as it is.
    HANDLE file = open_file(path, GENERIC_WRITE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) windows_error(error);
        replace(folder, name, file_name, bytes, nullptr);
        return;
    }
    // Only a file on a disk is an account file.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        windows_error(closed_after(file, ERROR_ACCESS_DENIED));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!ACCOUNT_FILE_CALLS.get_file_information(file, &info)) windows_error(closed_after(file));
    // A read-only file is never replaced, also where the open let an
    // administrator write it (Wine run as root).
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        windows_error(closed_after(file, ERROR_ACCESS_DENIED));
    }
    // A rename would give a second hard link's name, or a symbolic link, a
    // file of its own: those are written where they stand, as a plain
    // rewrite would.
    const DWORD own = ACCOUNT_FILE_CALLS.get_file_attributes(path.c_str());
    const bool linked = own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT);
    if (info.nNumberOfLinks > 1 || linked) {
        rewrite_in_place(file, bytes);
        return;
    }
    if (!ACCOUNT_FILE_CALLS.close_handle(file)) windows_error(::GetLastError());
    replace(folder, name, file_name, bytes, &info);
}

bool read_account_file(const Text& file_name, AccountBytes& bytes, std::size_t& got) {
    const std::wstring path = working_folder() + wide(file_name);
    // The test of the name alone: wildcards in it are no pattern but a name
    // the file system does not take, so they never find another file.
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    const bool known = retried([&] {
        attributes = ACCOUNT_FILE_CALLS.get_file_attributes(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES;
    });
    if (!known) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_INVALID_NAME) {
            return false;
        }
        windows_error(error);
    }
    // Only a file is an account: a folder is none.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    HANDLE file = open_file(path, GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) windows_error(::GetLastError());
    got = 0;
    while (got < FILE_BYTES) {
        DWORD n = 0;
        if (!ACCOUNT_FILE_CALLS.read_file(file, bytes + got, static_cast<DWORD>(FILE_BYTES - got),
                                          &n)) {
            windows_error(closed_after(file));
        }
        if (n == 0) break;
        got += n;
    }
    if (!ACCOUNT_FILE_CALLS.close_handle(file)) windows_error(::GetLastError());
    return true;
}
