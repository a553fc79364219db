// The account file in the browser, for the in-process game tests under
// node: the storage calls are the page's and none is replaced, so nothing
// is put back (node_storage.js keeps the items as files).
#include "support/platform_files.h"

void restore_system_file_calls() {}
