// The run-time stop's call stack on Linux: glibc's backtrace, and the
// routines' exported names as dladdr gives them.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // dladdr
#endif
#include "screen/stack.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>

namespace {

std::string demangled(const char* name) {
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = (status == 0 && plain != nullptr) ? plain : name;
    std::free(plain);
    return result;
}

}  // namespace

std::vector<void*> capture_frames(void* where) {
    std::vector<void*> result;
    void* frames[64];
    int n = backtrace(frames, 64);
    int first = 0;
    while (first < n && frames[first] != where) ++first;
    if (first == n) {
        result.push_back(where);
        first = 0;
    }
    result.insert(result.end(), frames + first, frames + n);
    return result;
}

// The routine is looked up one byte back, since a call to a routine that does
// not return can be a routine's last instruction.
uintptr_t frame_offset(void* address, std::string& name) {
    Dl_info info{};
    name.clear();
    if (dladdr(static_cast<char*>(address) - 1, &info) == 0 || info.dli_fbase == nullptr) {
        return reinterpret_cast<uintptr_t>(address);
    }
    if (info.dli_sname != nullptr) name = demangled(info.dli_sname);
    return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_fbase);
}
