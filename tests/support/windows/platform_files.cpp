// The account file on Windows: its calls put back to the system's own after
// a test that replaced them.
#include "support/platform_files.h"

#include "accounts/windows/file_calls.h"

void restore_system_file_calls() {
    ACCOUNT_FILE_CALLS = SYSTEM_FILE_CALLS;
}
