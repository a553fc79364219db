// The account file's calls on Linux are a table that tests replace; this puts
// the system's table back.
#include "support/platform_files.h"

#include "accounts/unix/file_calls.h"

void restore_system_file_calls() {
    ACCOUNT_FILE_CALLS = SYSTEM_FILE_CALLS;
}
