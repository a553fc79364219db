// The routines' names of the run-time stop's report from the C++
// ABI's mangled names, which g++ gives on Linux and with MinGW alike, and the
// report gathered into a string.
#include "screen/hosted/frames.h"

#include <cxxabi.h>

#include <cstdlib>

std::string demangled(const char* name) {
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = (status == 0 && plain != nullptr) ? plain : name;
    std::free(plain);
    return result;
}

std::string stop_report(const RunTimeStop& stop) {
    std::string report;
    write_stop_report(stop,
                      [&](const char* piece, std::size_t count) { report.append(piece, count); });
    return report;
}
