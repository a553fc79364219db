// FCALLS.EXE: runs the script of DOS file calls over int 21h, through the
// account file's own calls, and writes its lines to standard output.
#include <cstddef>

#include "dos/file_calls_script.h"
#include "screen/dos/dos_calls.h"

extern "C" int main() {
    run_file_calls_script([](const char* text) {
        std::size_t n = 0;
        while (text[n] != '\0') ++n;
        dos_write(1, text, n);
        dos_write(1, "\r\n", 2);
    });
    return 0;
}
