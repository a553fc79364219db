// The working folder of each Windows account file test.
#include "windows/windows_test_support.h"

#include <windows.h>

#include "accounts/windows/file_calls.h"

namespace windows_test {

void FolderTest::SetUp() {
    // A folder of a new name: creating it fails if the name is taken.
    for (unsigned n = ::GetTickCount();; ++n) {
        folder_ =
            std::filesystem::temp_directory_path() /
            ("torvane-win-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(n));
        if (::CreateDirectoryW(folder_.c_str(), nullptr)) break;
        ASSERT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    }
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    ACCOUNT_FILE_CALLS = SYSTEM_FILE_CALLS;
}

void FolderTest::TearDown() {
    ACCOUNT_FILE_CALLS = SYSTEM_FILE_CALLS;
    std::filesystem::current_path(home_);
    // A test may have made a file read-only.
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(folder_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(folder_, ignored);
    EXPECT_FALSE(std::filesystem::exists(folder_)) << "left behind: " << folder_;
}

}  // namespace windows_test
