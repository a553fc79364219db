// The entry of the web page: the console on the page's grid, then the
// program's run, whose exit status the page shows below the grid.
#include <emscripten.h>

#include "screen/terminal.h"
#include "shell/menu.h"

namespace {

EM_JS(void, page_ended, (int status), { Module.torvanePage.ended(status); });

}  // namespace

int main() {
    start_terminal_console();
    // The run returns long after main first returned to the browser (each
    // key read suspends it), so the page learns the status from here.
    int status = RUN_PROGRAM();
    page_ended(status);
    return status;
}
