// The platform's side of the in-process game tests: the account file's calls
// put back to the system's own after a test that replaced them.
#pragma once

// Puts the system's own account file calls back in place.
void restore_system_file_calls();
