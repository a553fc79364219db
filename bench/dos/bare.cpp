// BARE.EXE, the bare reference program on DOS: the same start-up and door as
// TORVANE.EXE, then the title's last line written to standard output and the
// end. TORVANE.EXE's start-up under DOSBox is set beside it.
#include "screen/dos/dos_calls.h"

extern "C" int main() {
    static const char LINE[] = "Press any key to continue...\r\n";
    return dos_write(1, LINE, sizeof LINE - 1) ? 0 : 1;
}
