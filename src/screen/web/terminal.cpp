// The console backend in the browser: renders the screen model into the
// page's grid and takes the page's keys. A key read and a pause suspend the
// game until the page has a key or the time is up (ASYNCIFY), so the game's
// routines stay plain nested calls. The page's side is page.js.
#include "screen/terminal.h"

#include <emscripten.h>

#include "screen/console.h"
#include "screen/web/key_events.h"

namespace {

// The page's side of the console, in page.js.
EM_JS(void, page_render, (const char* cells, int column, int row),
      { Module.torvanePage.render(cells, column, row); });
// The next key event of the page, waiting for one; KEY_INTERRUPT for Ctrl+C.
EM_ASYNC_JS(int, page_next_key, (), { return await Module.torvanePage.nextKey(); });
// Waits `ms` milliseconds, keys staying queued: 1 if Ctrl+C cut it short.
EM_ASYNC_JS(int, page_pause, (int ms), { return await Module.torvanePage.pause(ms); });

// Ctrl+C ends the game at once, as "x" does, with the terminal's status.
constexpr int INTERRUPT_STATUS = 130;

class PageBackend : public ConsoleBackend {
  public:
    int next_key() override {
        render();
        int event = page_next_key();
        if (event == KEY_INTERRUPT) end_program(INTERRUPT_STATUS);
        return event;
    }
    void pause(int ms) override {
        render();
        if (page_pause(ms) != 0) end_program(INTERRUPT_STATUS);
    }
    void end() override { render(); }

  private:
    static void render() {
        const ScreenModel& model = screen_model();
        page_render(model.cells[0].data(), model.column, model.row);
    }
};

PageBackend backend;

}  // namespace

void start_terminal_console() {
    start_console(backend);
}

// The page's keydown handler asks what a key gives before it takes it: the
// keys the game does not read are left to the browser.
extern "C" EMSCRIPTEN_KEEPALIVE int torvane_key_event(const char* code, const char* key,
                                                      int modifiers) {
    return browser_key_event(code, key, modifiers);
}
