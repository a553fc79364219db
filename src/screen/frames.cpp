// The frames of the run-time stop's walk and the routines' names from the
// C++ ABI's mangled names, which g++ gives on Linux and with MinGW alike.
#include "screen/frames.h"

#include <cxxabi.h>

#include <cstdlib>

std::vector<void*> frames_from(void* where, void* const* walked, int count) {
    std::vector<void*> result;
    int first = 0;
    while (first < count && walked[first] != where) ++first;
    if (first == count) {
        result.push_back(where);
        first = 0;
    }
    result.insert(result.end(), walked + first, walked + count);
    return result;
}

std::string demangled(const char* name) {
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = (status == 0 && plain != nullptr) ? plain : name;
    std::free(plain);
    return result;
}
