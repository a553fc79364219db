// The account file on Windows, on a real folder: the bytes saved and read
// back by either rename, saves that fail without harm to the old file,
// read-only files, folders, shares held by other programs, hard links, names
// the file system will not take, and the error codes of the run-time stop.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "accounts/windows/file_calls.h"
#include "screen/hosted/frames.h"
#include "screen/windows/system_error.h"
#include "windows/windows_test_support.h"

namespace {

using namespace windows_test;

class WindowsSaveTest : public FolderTest {};

const std::string OLD = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
// 990, 970, 10, 30: a new account's first hand staked 10 and 30.
const std::string NEW = std::string("\xDE\x03\xCA\x03\x0A\x00\x1E\x00", 8);

// Saves `bytes` as the account file `name` and says how it ended.
std::string save(const std::string& name, const std::string& bytes) {
    AccountBytes data;
    bytes.copy(reinterpret_cast<char*>(data), ACCOUNT_FILE_BYTES);
    return outcome_of([&] { write_account_file(name, data); });
}

// Loads the account file `name`: its bytes, "none" where there is no such
// account, or how the load stopped.
std::string load(const std::string& name) {
    AccountBytes data{};
    std::size_t got = 0;
    bool found = false;
    std::string outcome = outcome_of([&] { found = read_account_file(name, data, got); });
    if (outcome != "returned") return outcome;
    return found ? std::string(reinterpret_cast<char*>(data), got) : "none";
}

TEST_F(WindowsSaveTest, ASaveWritesTheEightBytesByEitherRenameAndTheLoadReadsThem) {
    struct Route {
        const char* label;
        bool by_handle;  // whether the system's rename by handle is there
    };
    for (const Route route :
         {Route{"the system's own", true}, Route{"a system without the rename by handle", false}}) {
        SCOPED_TRACE(route.label);
        static int moves;
        static std::string opens;  // each open's disposition, and whether it shares all
        moves = 0;
        opens.clear();
        ACCOUNT_FILE_CALLS.create_file = [](const wchar_t* path, DWORD access, DWORD share,
                                            DWORD disposition, DWORD attributes) {
            opens += disposition == CREATE_NEW      ? "new"
                     : disposition == OPEN_EXISTING ? "existing"
                                                    : "other";
            const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
            opens += share == all ? " " : "(not shared) ";
            return SYSTEM_FILE_CALLS.create_file(path, access, share, disposition, attributes);
        };
        ACCOUNT_FILE_CALLS.move_file = [](const wchar_t* from, const wchar_t* to, DWORD flags) {
            ++moves;
            return SYSTEM_FILE_CALLS.move_file(from, to, flags);
        };
        if (!route.by_handle) {
            ACCOUNT_FILE_CALLS.set_file_information =
                [](HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* info, DWORD size) {
                    if (kind == RENAME_INFO_EX) {
                        ::SetLastError(ERROR_INVALID_PARAMETER);
                        return FALSE;
                    }
                    return SYSTEM_FILE_CALLS.set_file_information(file, kind, info, size);
                };
        }

        // A first save, then one over a longer file, which is cut to 8 bytes.
        EXPECT_EQ(save("acct.dat", OLD), "returned");
        EXPECT_EQ(file_bytes("acct.dat"), OLD);
        write_file("acct.dat", OLD + "tail");
        EXPECT_EQ(save("acct.dat", NEW), "returned");
        EXPECT_EQ(file_bytes("acct.dat"), NEW);
        EXPECT_EQ(folder_names(), std::vector<std::string>{"acct.dat"});
        EXPECT_EQ(load("acct.dat"), NEW);
        // Each save looks for the old file, then makes its temporary file
        // anew; the load opens the file. Every open shares all.
        EXPECT_EQ(opens, "existing new existing new existing ");
        if (!route.by_handle) {
            EXPECT_EQ(moves, 2);
        }
        std::printf("[ note     ] %s: %d of 2 saves renamed by name\n", route.label, moves);

        ACCOUNT_FILE_CALLS = SYSTEM_FILE_CALLS;
        std::filesystem::remove("acct.dat");
    }
}

// A Win32 call of the save made to fail, and how the save then ends.
struct FailedCall {
    const char* label;
    void (*plant)();
    std::string outcome;
};

TEST_F(WindowsSaveTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    const std::vector<FailedCall> cases = {
        {"the temporary file cannot be made (a read-only folder)",
         [] {
             ACCOUNT_FILE_CALLS.create_file = [](const wchar_t* path, DWORD access, DWORD share,
                                                 DWORD disposition, DWORD attributes) {
                 if (disposition == CREATE_NEW) {
                     ::SetLastError(ERROR_ACCESS_DENIED);
                     return INVALID_HANDLE_VALUE;
                 }
                 return SYSTEM_FILE_CALLS.create_file(path, access, share, disposition, attributes);
             };
         },
         "stopped: Access denied"},
        {"the write fails",
         [] {
             ACCOUNT_FILE_CALLS.write_file = [](HANDLE, const void*, DWORD, DWORD*) {
                 ::SetLastError(ERROR_DISK_FULL);
                 return FALSE;
             };
         },
         "stopped: Disk Full"},
        {"the write takes part of the bytes, then nothing",
         [] {
             ACCOUNT_FILE_CALLS.write_file = [](HANDLE file, const void* data, DWORD,
                                                DWORD* written) {
                 static int calls = 0;
                 if (calls++ == 0) return SYSTEM_FILE_CALLS.write_file(file, data, 3, written);
                 *written = 0;
                 return TRUE;
             };
         },
         "stopped: Disk Full"},
        {"the flush fails",
         [] {
             ACCOUNT_FILE_CALLS.flush_file_buffers = [](HANDLE) {
                 ::SetLastError(ERROR_WRITE_FAULT);
                 return FALSE;
             };
         },
         "stopped: Unknown Run-Time error : 029"},
        {"the rename by handle fails",
         [] {
             ACCOUNT_FILE_CALLS.set_file_information = [](HANDLE, FILE_INFO_BY_HANDLE_CLASS, void*,
                                                          DWORD) {
                 ::SetLastError(ERROR_ACCESS_DENIED);
                 return FALSE;
             };
         },
         "stopped: Access denied"},
        {"the rename by name fails where there is no rename by handle",
         [] {
             ACCOUNT_FILE_CALLS.set_file_information = [](HANDLE, FILE_INFO_BY_HANDLE_CLASS, void*,
                                                          DWORD) {
                 ::SetLastError(ERROR_INVALID_PARAMETER);
                 return FALSE;
             };
             ACCOUNT_FILE_CALLS.move_file = [](const wchar_t*, const wchar_t*, DWORD) {
                 ::SetLastError(ERROR_NOT_SAME_DEVICE);
                 return FALSE;
             };
         },
         "stopped: Unknown Run-Time error : 017"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write_file("acct.dat", OLD + "tail");
        c.plant();
        EXPECT_EQ(save("acct.dat", NEW), c.outcome);
        ACCOUNT_FILE_CALLS = SYSTEM_FILE_CALLS;
        EXPECT_EQ(file_bytes("acct.dat"), OLD + "tail");
        EXPECT_EQ(folder_names(), std::vector<std::string>{"acct.dat"});
    }
}

// A Win32 call of the load made to give less, or to fail, and what the load
// then gives.
struct LoadCase {
    const char* label;
    std::string file;
    void (*plant)();
    std::string loaded;
};

TEST_F(WindowsSaveTest, TheLoadReadsTheFilesFirstEightBytesWhateverEachReadGives) {
    const std::vector<LoadCase> cases = {
        {"a longer file read 3 bytes at a time", OLD + "tail",
         [] {
             ACCOUNT_FILE_CALLS.read_file = [](HANDLE file, void* data, DWORD size, DWORD* got) {
                 return SYSTEM_FILE_CALLS.read_file(file, data, std::min<DWORD>(size, 3), got);
             };
         },
         OLD},
        {"a file of 5 bytes", OLD.substr(0, 5), [] {}, OLD.substr(0, 5)},
        {"the read fails", OLD,
         [] {
             ACCOUNT_FILE_CALLS.read_file = [](HANDLE, void*, DWORD, DWORD*) {
                 ::SetLastError(ERROR_NETNAME_DELETED);
                 return FALSE;
             };
         },
         "stopped: Unknown Run-Time error : 064"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write_file("acct.dat", c.file);
        c.plant();
        EXPECT_EQ(load("acct.dat"), c.loaded);
        ACCOUNT_FILE_CALLS = SYSTEM_FILE_CALLS;
        EXPECT_EQ(file_bytes("acct.dat"), c.file);
    }
}

TEST_F(WindowsSaveTest, AFileThatMayNotBeWrittenOrAFolderStopsTheSaveAndStaysAsItWas) {
    // A read-only file: "Access denied", as on Linux, and it still loads.
    write_file("ro.dat", OLD);
    ASSERT_TRUE(::SetFileAttributesW(L"ro.dat", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(save("ro.dat", NEW), "stopped: Access denied");
    EXPECT_EQ(file_bytes("ro.dat"), OLD);
    EXPECT_EQ(load("ro.dat"), OLD);

    // A folder under the account file's name: no account, and no save.
    std::filesystem::create_directory("dir.dat");
    EXPECT_EQ(save("dir.dat", NEW), "stopped: Access denied");
    EXPECT_TRUE(std::filesystem::is_directory("dir.dat"));
    EXPECT_EQ(load("dir.dat"), "none");
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"dir.dat", "ro.dat"}));
}

TEST_F(WindowsSaveTest, AShareHeldByAnotherProgramIsWaitedForABoundedTime) {
    static int tries;
    static int waits;
    tries = waits = 0;
    ACCOUNT_FILE_CALLS.sleep = [](DWORD ms) {
        EXPECT_EQ(ms, SHARING_WAIT_MS);
        ++waits;
    };
    write_file("acct.dat", OLD);

    // Held for the first tries, then let go: the save goes through.
    ACCOUNT_FILE_CALLS.create_file = [](const wchar_t* path, DWORD access, DWORD share,
                                        DWORD disposition, DWORD attributes) {
        if (++tries < 4) {
            ::SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
        return SYSTEM_FILE_CALLS.create_file(path, access, share, disposition, attributes);
    };
    EXPECT_EQ(save("acct.dat", NEW), "returned");
    EXPECT_EQ(file_bytes("acct.dat"), NEW);
    EXPECT_EQ(waits, 3);

    // Held for good by a program that shares nothing: the save gives up
    // after its tries with "Access denied" and the file stays as it was.
    ACCOUNT_FILE_CALLS.create_file = [](const wchar_t* path, DWORD access, DWORD share,
                                        DWORD disposition, DWORD attributes) {
        ++tries;
        return SYSTEM_FILE_CALLS.create_file(path, access, share, disposition, attributes);
    };
    HANDLE held = ::CreateFileW(L"acct.dat", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    tries = waits = 0;
    EXPECT_EQ(save("acct.dat", OLD), "stopped: Access denied");
    EXPECT_EQ(load("acct.dat"), "stopped: Access denied");
    EXPECT_EQ(tries, 2 * SHARING_TRIES);
    EXPECT_EQ(waits, 2 * (SHARING_TRIES - 1));
    ::CloseHandle(held);
    EXPECT_EQ(file_bytes("acct.dat"), NEW);
    EXPECT_EQ(folder_names(), std::vector<std::string>{"acct.dat"});
}

TEST_F(WindowsSaveTest, AnOldFileKeptOpenByAnotherGameIsStillReplacedWhole) {
    // Another game reading the file, as every open shares read, write and
    // delete. Where renames lack POSIX semantics (Wine, Windows before 10)
    // this denies replacing it: the save writes it in place instead.
    write_file("acct.dat", OLD + "tail");
    HANDLE reader = ::CreateFileW(L"acct.dat", GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(save("acct.dat", NEW), "returned");
    ::CloseHandle(reader);
    EXPECT_EQ(file_bytes("acct.dat"), NEW);
    EXPECT_EQ(folder_names(), std::vector<std::string>{"acct.dat"});
}

TEST_F(WindowsSaveTest, AHiddenAccountFileStaysHiddenAndANewOneIsPlain) {
    EXPECT_EQ(save("new.dat", NEW), "returned");
    const DWORD plain = ::GetFileAttributesW(L"new.dat");
    EXPECT_EQ(plain & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u) << plain;
    write_file("acct.dat", OLD);
    ASSERT_TRUE(::SetFileAttributesW(L"acct.dat", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_EQ(save("acct.dat", NEW), "returned");
    EXPECT_EQ(file_bytes("acct.dat"), NEW);
    const DWORD kept = ::GetFileAttributesW(L"acct.dat");
    EXPECT_EQ(kept & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
        << kept;
}

TEST_F(WindowsSaveTest, ASecondHardLinkKeepsBothNamesOnTheNewBytes) {
    write_file("acct.dat", OLD);
    ASSERT_TRUE(::CreateHardLinkW(L"other.dat", L"acct.dat", nullptr));
    EXPECT_EQ(save("acct.dat", NEW), "returned");
    EXPECT_EQ(file_bytes("acct.dat"), NEW);
    EXPECT_EQ(file_bytes("other.dat"), NEW);
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"acct.dat", "other.dat"}));
}

TEST_F(WindowsSaveTest, NamesTheFileSystemWillNotTakeStopTheSaveAndFindNothing) {
    write_file("acct.dat", OLD);
    const std::vector<std::string> names = {"a?b.dat",
                                            "*.dat",
                                            "acc?.dat",
                                            "a<b.dat",
                                            "a|b.dat",
                                            "a\"b.dat",
                                            "a\x01"
                                            "b.dat"};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(save(name, NEW), "stopped: Invalid filename");
        // Wildcards are no pattern: the existence test never finds acct.dat.
        EXPECT_EQ(load(name), "none");
    }
    EXPECT_EQ(file_bytes("acct.dat"), OLD);
    EXPECT_EQ(folder_names(), std::vector<std::string>{"acct.dat"});
}

TEST_F(WindowsSaveTest, ALongNameIsSavedAndLoadedUnderItsCutNameInADeepFolder) {
    // A working folder deep enough that the whole path passes 260 characters.
    std::filesystem::path deep = std::string(200, 'd');
    std::filesystem::create_directory(deep);
    std::filesystem::current_path(deep);
    const std::string file = std::string(254, 'n') + ".";
    EXPECT_EQ(save(file, NEW), "returned");
    EXPECT_EQ(load(file), NEW);
    EXPECT_EQ(folder_names(), std::vector<std::string>{file});
    // Removed here: the folder's own removal goes by short paths.
    const std::wstring whole =
        L"\\\\?\\" + std::filesystem::current_path().wstring() + L"\\" + latin1(file);
    EXPECT_TRUE(::DeleteFileW(whole.c_str()));
    std::filesystem::current_path(folder_);
}

TEST_F(WindowsSaveTest, WindowsErrorsStopWithTheReportsCodes) {
    const std::vector<std::pair<DWORD, std::string>> codes = {
        {ERROR_FILE_NOT_FOUND, "File not found"},
        {ERROR_PATH_NOT_FOUND, "File not found"},
        {ERROR_INVALID_NAME, "Invalid filename"},
        {ERROR_FILENAME_EXCED_RANGE, "Invalid filename"},
        {ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
        {ERROR_ACCESS_DENIED, "Access denied"},
        {ERROR_SHARING_VIOLATION, "Access denied"},
        {ERROR_LOCK_VIOLATION, "Access denied"},
        {ERROR_WRITE_PROTECT, "Access denied"},
        {ERROR_INVALID_HANDLE, "Invalid file handle"},
        {ERROR_HANDLE_EOF, "Read past end of file"},
        {ERROR_DISK_FULL, "Disk Full"},
        {ERROR_HANDLE_DISK_FULL, "Disk Full"},
        {1295, "Disk Full"},  // ERROR_DISK_QUOTA_EXCEEDED
        {ERROR_NOT_READY, "Unknown Run-Time error : 021"},
        {ERROR_NETNAME_DELETED, "Unknown Run-Time error : 064"},
        {ERROR_DELETE_PENDING, "Unknown Run-Time error : 303"},
    };
    for (const auto& [error, message] : codes) {
        EXPECT_EQ(outcome_of([e = error] { windows_error(e); }), "stopped: " + message) << error;
    }
}

TEST_F(WindowsSaveTest, AFailedSavesReportNamesTheStepThatFailedAndItsCallers) {
    ACCOUNT_FILE_CALLS.flush_file_buffers = [](HANDLE) {
        ::SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    };
    AccountBytes bytes{};
    std::vector<std::string> lines;
    try {
        write_account_file("acct.dat", bytes);
    } catch (const RunTimeStop& stop) {
        std::istringstream report(stop_report(stop));
        for (std::string line; std::getline(report, line);) lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Unknown Run-Time error : 029");
    // The first line locates the step itself, the next its caller.
    EXPECT_EQ(lines[0].substr(37, 8), lines[2].substr(3, 8));
    EXPECT_NE(lines[2].find("  windows_account_file::replace("), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("  write_account_file("), std::string::npos) << lines[3];
}

}  // namespace
