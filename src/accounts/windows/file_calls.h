// The file calls of the account file on Windows, as a table that tests
// replace one at a time to make them fail.
#pragma once

#include <windows.h>

#include "accounts/account_file.h"

// The Win32 calls of the save and the load. They are the system's own; tests
// replace one at a time to make it fail.
struct AccountFileCalls {
    HANDLE(*create_file)
    (const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD attributes);
    BOOL (*read_file)(HANDLE file, void* data, DWORD size, DWORD* got);
    BOOL (*write_file)(HANDLE file, const void* data, DWORD size, DWORD* written);
    BOOL (*set_end_of_file)(HANDLE file);
    BOOL (*flush_file_buffers)(HANDLE file);
    BOOL (*get_file_information)(HANDLE file, BY_HANDLE_FILE_INFORMATION* info);
    BOOL(*set_file_information)
    (HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* info, DWORD size);
    BOOL (*move_file)(const wchar_t* from, const wchar_t* to, DWORD flags);
    BOOL (*delete_file)(const wchar_t* path);
    BOOL (*close_handle)(HANDLE file);
    DWORD (*get_file_attributes)(const wchar_t* path);
    // The wait between two tries of a call that met another program's
    // share or lock.
    void (*sleep)(DWORD milliseconds);
};
extern AccountFileCalls ACCOUNT_FILE_CALLS;
// The system's calls, to put back after a test.
extern const AccountFileCalls SYSTEM_FILE_CALLS;

// The class of SetFileInformationByHandle that renames with flags (Windows
// 10 1607 and later). MinGW's headers leave it out of their list for the
// Windows versions they are told of, so it is named by its value here.
inline const auto RENAME_INFO_EX = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// Tries of a call that meets a sharing or lock violation, as indexers and
// virus scanners cause, and the wait between two of them.
inline constexpr int SHARING_TRIES = 10;
inline constexpr DWORD SHARING_WAIT_MS = 25;
