// The file system's names for account files.
#include "accounts/unix/file_name.h"

std::string system_file_name(const Text& name) {
    return name;
}
