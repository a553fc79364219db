// The account file on Windows makes the system's calls directly, with no
// table a test replaces: there is nothing to put back.
#include "support/platform_files.h"

void restore_system_file_calls() {}
