// The web benchmark's anchor: a module built as the game's page is (the same
// compiler, flags, exceptions and ASYNCIFY) that writes one line and ends.
#include <cstdio>

int main() {
    std::puts("TORVANE");
    return 0;
}
