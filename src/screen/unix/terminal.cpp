// The terminal backend: renders the screen model to the controlling terminal
// with ncurses (only what changed), reads keys into console events, waits
// without using the processor, and owns every way of giving the terminal back.
// This is the one file of the game that includes curses.
#include "screen/terminal.h"

// The wide functions, so that a cell's 8-bit character shows as itself in a
// UTF-8 terminal.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "screen/console.h"
#include "screen/keys.h"
#include "screen/runtime.h"
#include "screen/unix/errno_stop.h"
#include "screen/unix/pipe_terminal.h"

// Last: its capability names (clear_screen among them) are macros.
#include <term.h>

namespace {

// How long to wait for the rest of an Esc sequence, in milliseconds.
constexpr int ESCAPE_WAIT_MS = 25;

// Self-pipe: signal handlers only write the signal number here; the backend
// acts on it at its next wait, outside the handler.
int signal_pipe[2] = {-1, -1};

// Saved for the emergency restore on a fatal signal, where curses cannot run.
int tty_fd = -1;
int tty_out_fd = -1;
struct termios saved_termios;
bool have_saved_termios = false;
char show_cursor[64] = "";

// Whether curses is up; the one restore path checks it so it runs once.
volatile sig_atomic_t curses_up = 0;

// Whether the terminal's character set is UTF-8: its characters come in
// several bytes and the cells' 8-bit characters go out as such.
bool utf8_terminal = false;

// Alt as Esc and the key (xterm's metaSendsEscape, private mode 1036), asked
// of terminals that take control sequences: without it Debian's xterm sends
// Alt+N as a character of its own. The mode as it was is saved first and put
// back at every end; a terminal that does not know the mode ignores both.
constexpr char ALT_ESCAPE_ON[] = "\x1b[?1036s\x1b[?1036h";
constexpr char ALT_ESCAPE_BACK[] = "\x1b[?1036r";
volatile sig_atomic_t alt_escape_asked = 0;
// Asked at the start, so asked again when the game comes back from a suspend.
bool alt_escape_wanted = false;

void ask_alt_escape() {
    [[maybe_unused]] ssize_t n = write(tty_out_fd, ALT_ESCAPE_ON, sizeof ALT_ESCAPE_ON - 1);
    alt_escape_asked = 1;
}

// Safe in a signal handler: one write.
void give_back_alt_escape() {
    if (!alt_escape_asked) return;
    alt_escape_asked = 0;
    [[maybe_unused]] ssize_t n = write(tty_out_fd, ALT_ESCAPE_BACK, sizeof ALT_ESCAPE_BACK - 1);
}

// The character a cell's byte shows as, or none for a byte that has no
// printable character here (it shows as a placeholder). Up to U+00FF a
// UTF-8 terminal's characters are the 8-bit bytes (Latin-1); other
// terminals show the byte in their own character set.
bool shown_character(unsigned char byte, wchar_t& character) {
    if (byte >= 0x20 && byte < 0x7F) {
        character = byte;
        return true;
    }
    if (byte < 0x80) return false;
    wint_t wide = utf8_terminal ? static_cast<wint_t>(byte) : std::btowc(byte);
    if (wide == WEOF || !std::iswprint(wide)) return false;
    character = static_cast<wchar_t>(wide);
    return true;
}

SCREEN* terminal_screen = nullptr;
FILE* tty_out = nullptr;
FILE* tty_in = nullptr;

void on_signal(int sig) {
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] ssize_t n = write(signal_pipe[1], &byte, 1);
    errno = saved;
}

// A crash: give the terminal back its modes without curses, then die of the
// same signal.
void on_fatal(int sig) {
    if (curses_up && have_saved_termios) {
        tcsetattr(tty_fd, TCSANOW, &saved_termios);
        [[maybe_unused]] ssize_t n = write(tty_out_fd, show_cursor, std::strlen(show_cursor));
        give_back_alt_escape();
    }
    std::signal(sig, SIG_DFL);
    raise(sig);
}

void install(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // A signal that comes during a file call lets the call finish: the game
    // ends by it at its next wait, never as the run-time stop of an
    // interrupted call.
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
}

// The last screen as plain lines, up to its last row that is not blank.
std::string screen_as_lines() {
    const ScreenModel& model = screen_model();
    std::string text;
    const int last = last_used_row();
    for (int r = 1; r <= last; ++r) {
        std::string row(model.cells[r - 1].begin(), model.cells[r - 1].end());
        row.erase(row.find_last_not_of(' ') + 1);
        for (char c : row) {
            wchar_t character;
            if (!shown_character(static_cast<unsigned char>(c), character)) {
                text += '?';
            } else if (character < 0x80 || !utf8_terminal) {
                text += c;
            } else {
                text += static_cast<char>(0xC0 | (character >> 6));
                text += static_cast<char>(0x80 | (character & 0x3F));
            }
        }
        text += "\n";
    }
    return text;
}

// The one restore path: curses gives the terminal back its modes and its
// normal screen, and the last screen is written there as plain lines so it
// stays visible above the shell prompt.
void restore_terminal() {
    if (!curses_up) return;
    curses_up = 0;
    endwin();
    std::fflush(tty_out);
    give_back_alt_escape();
    std::fputs(screen_as_lines().c_str(), tty_out);
    std::fflush(tty_out);
}

class TerminalBackend final : public ConsoleBackend {
  public:
    int next_key() override {
        // Reads that found the terminal readable but gave no key: twice in a
        // row means the input has ended (hang-up or end of file).
        int empty_reads = 0;
        bool readable = false;
        for (;;) {
            handle_signals();
            render();
            if (!too_small_) {
                errno = 0;
                int ch = wgetch(stdscr);
                if (ch != ERR) {
                    empty_reads = 0;
                    if (int event = translate(ch); event >= 0) return event;
                    continue;
                }
                if (readable && ++empty_reads >= 2) end_of_input(errno);
            }
            readable = wait(-1, !too_small_);
        }
    }

    void pause(int ms) override {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            handle_signals();
            render();
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0) return;
            // A hang-up without a signal (a shell that ignores it) ends it too.
            wait(static_cast<int>(left), false);
        }
    }

    void end() override {
        if (!curses_up) return;
        // The program is ending already, perhaps because the terminal has
        // gone: the last screen goes out if it can, and a failed write here
        // changes nothing about how the program ends.
        ending_ = true;
        render();
        restore_terminal();
    }

  private:
    // Waits for input or a signal; true when the terminal became readable.
    // Waits at most `timeout_ms` (-1: no limit) for a signal or the terminal.
    // With `keys`, a key typed ends the wait and gives true. Without (a pause,
    // a terminal too small), keys stay queued, but a hang-up of the terminal
    // still ends the input rather than being slept through.
    bool wait(int timeout_ms, bool keys) {
        struct pollfd fds[2] = {{signal_pipe[0], POLLIN, 0},
                                {tty_fd, static_cast<short>(keys ? POLLIN : 0), 0}};
        if (poll(fds, 2, timeout_ms) <= 0 || fds[1].revents == 0) return false;
        if (!keys) end_of_input(0);
        return true;
    }

    void wait_signals(int timeout_ms) {
        struct pollfd fd = {signal_pipe[0], POLLIN, 0};
        poll(&fd, 1, timeout_ms);
    }

    [[noreturn]] void end_of_input(int err) {
        // A hang-up brings its signal: give it a moment to arrive so the
        // program ends by the signal rather than by the stop.
        wait_signals(100);
        handle_signals();
        if (err != 0 && err != EAGAIN && err != EINTR) io_error(err);
        run_error(ERR_READ_PAST_END);
    }

    void handle_signals() {
        unsigned char sig;
        struct pollfd fd = {signal_pipe[0], POLLIN, 0};
        while (poll(&fd, 1, 0) > 0 && read(signal_pipe[0], &sig, 1) == 1) {
            switch (sig) {
                case SIGWINCH:
                    resize();
                    break;
                case SIGTSTP:
                    suspend();
                    break;
                case SIGCONT:
                    repaint();
                    break;
                default:
                    // Ctrl-C, Ctrl-\, a hang-up, and every other signal that
                    // would end the program: at once, nothing saved, 128 + the signal.
                    throw ProgramEnd{128 + sig};
            }
        }
    }

    void resize() {
        struct winsize size {};
        if (ioctl(tty_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
            resizeterm(size.ws_row, size.ws_col);
        }
        repaint();
    }

    void suspend() {
        endwin();
        std::fflush(tty_out);
        give_back_alt_escape();
        install(SIGTSTP, SIG_DFL);
        raise(SIGTSTP);
        // Resumed.
        install(SIGTSTP, on_signal);
        if (alt_escape_wanted) ask_alt_escape();
        repaint();
    }

    void repaint() {
        clearok(curscr, TRUE);
        shadow_valid_ = false;
    }

    void render() {
        too_small_ = LINES < SCREEN_ROWS || COLS < SCREEN_COLUMNS;
        if (too_small_) {
            if (!notice_shown_) {
                werase(stdscr);
                mvwaddstr(stdscr, 0, 0,
                          "TORVANE needs a terminal of at least 80 columns and 25 rows.");
                notice_shown_ = true;
                shadow_valid_ = false;
            }
            refresh_terminal();
            return;
        }
        if (notice_shown_) {
            werase(stdscr);
            notice_shown_ = false;
            // Keys typed while the notice showed are dropped: the player could
            // not see what they would do. Keys typed ahead on a screen of the
            // right size, also during a pause, stay queued.
            flushinp();
        }
        const ScreenModel& model = screen_model();
        for (int r = 0; r < SCREEN_ROWS; ++r) {
            for (int c = 0; c < SCREEN_COLUMNS; ++c) {
                char cell = model.cells[r][c];
                if (shadow_valid_ && shadow_[r][c] == cell) continue;
                shadow_[r][c] = cell;
                wchar_t character;
                if (!shown_character(static_cast<unsigned char>(cell), character)) {
                    mvwaddch(stdscr, r, c, '?' | A_REVERSE);
                } else if (character < 0x80) {
                    mvwaddch(stdscr, r, c, static_cast<chtype>(character));
                } else {
                    const wchar_t text[] = {character, L'\0'};
                    cchar_t wide;
                    setcchar(&wide, text, A_NORMAL, 0, nullptr);
                    mvwadd_wch(stdscr, r, c, &wide);
                }
            }
        }
        shadow_valid_ = true;
        wmove(stdscr, model.row - 1, model.column - 1);
        refresh_terminal();
    }

    // Sends what changed to the terminal. The library's refresh gives OK
    // even when its write to the terminal fails, leaving the write's error
    // in errno: either way the terminal has gone, as when a read fails.
    void refresh_terminal() {
        errno = 0;
        int result = wrefresh(stdscr);
        int err = errno;
        if (ending_) return;
        if (result == ERR || (err != 0 && err != EAGAIN && err != EINTR)) end_of_input(err);
    }

    // The next byte of an Esc sequence, or -1 when none came in time. A key
    // the terminal library has already named is no byte of the sequence: it
    // goes back to be read as the next key.
    int timed_byte() {
        wtimeout(stdscr, ESCAPE_WAIT_MS);
        int ch = wgetch(stdscr);
        nodelay(stdscr, TRUE);
        if (ch > 255) ungetch(ch);
        return ch == ERR || ch > 255 ? -1 : ch;
    }

    // The key of a UTF-8 terminal's character that begins with the byte
    // `first`, its other bytes read as they come; a byte that turns out to
    // begin the next key goes back to the library.
    int utf8_character(int first) {
        return decode_utf8(
            first, [this] { return timed_byte(); }, [](int c) { ungetch(c); });
    }

    // The console event for one curses key, or -1 for none.
    int translate(int ch) {
        if (ch == 27) {
            int last = -1;
            const KeyEvents events = decode_escape([&] { return last = timed_byte(); });
            // In a UTF-8 terminal the byte from 0x80 up that the decoder read
            // last begins a character, read whole: after an Esc (Alt with
            // it) no key, and as the key that cut a sequence short, that
            // character.
            if (utf8_terminal && last >= 0x80) {
                int character = utf8_character(last);
                return events.empty() ? -1 : character;
            }
            return first_event(events);
        }
        if (ch >= 0x80 && ch <= 255 && utf8_terminal) return utf8_character(ch);
        if (ch >= 0 && ch <= 255) return byte_event(ch);
        // A key the library named from the terminal type. Bytes of the keypad
        // type its label, which types name differently (vt100's KEY_A1 is its
        // keypad 1, xterm's its keypad 7, and vt100 calls its keypad 4 F5).
        // The bytes also name the keys the library has no name of ours for
        // (xterm's modified keys). For every other key the library's name
        // stands: an older type's bytes can read as another key here (vt52's
        // Up is Esc A, as Alt+A is).
        const int named = library_event(ch);
        int decoded = -1;
        if (char* bytes = keybound(ch, 0)) {
            std::string sequence = bytes;
            std::free(bytes);
            if (sequence.size() > 1 && sequence[0] == 27) {
                std::size_t next = 1;
                decoded = first_event(decode_escape([&] {
                    return next < sequence.size() ? static_cast<unsigned char>(sequence[next++])
                                                  : -1;
                }));
            }
        }
        const bool keypad_typed = decoded >= 0 && decoded < EXTENDED_KEY;
        return keypad_typed || named < 0 ? decoded : named;
    }

    // The console event of a key the library names, or -1 for none.
    static int library_event(int ch) {
        if (ch >= KEY_F(1) && ch <= KEY_F(12)) {
            return named_key_event(
                static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (ch - KEY_F(1))));
        }
        for (auto [key, event] : LIBRARY_KEYS) {
            if (key == ch) return event;
        }
        return -1;
    }

    static int first_event(const KeyEvents& events) { return events.empty() ? -1 : events.front(); }

    // The keys the library names, for bytes the key table does not know; the
    // keypad's corners and centre type their digits.
    static inline const std::pair<int, int> LIBRARY_KEYS[] = {
        {KEY_UP, named_key_event(NamedKey::Up)},
        {KEY_DOWN, named_key_event(NamedKey::Down)},
        {KEY_LEFT, named_key_event(NamedKey::Left)},
        {KEY_RIGHT, named_key_event(NamedKey::Right)},
        {KEY_HOME, named_key_event(NamedKey::Home)},
        {KEY_END, named_key_event(NamedKey::End)},
        {KEY_PPAGE, named_key_event(NamedKey::PageUp)},
        {KEY_NPAGE, named_key_event(NamedKey::PageDown)},
        {KEY_IC, named_key_event(NamedKey::Insert)},
        {KEY_DC, named_key_event(NamedKey::Delete)},
        {KEY_BTAB, named_key_event(NamedKey::ShiftTab)},
        {KEY_ENTER, named_key_event(NamedKey::Enter)},
        {KEY_BACKSPACE, named_key_event(NamedKey::Backspace)},
        {KEY_A1, '7'},
        {KEY_A3, '9'},
        {KEY_B2, '5'},
        {KEY_BEG, '5'},
        {KEY_C1, '1'},
        {KEY_C3, '3'},
    };

    using Rows = std::array<std::array<char, SCREEN_COLUMNS>, SCREEN_ROWS>;
    static Rows blank_rows() {
        Rows rows;
        for (auto& row : rows) row.fill(' ');
        return rows;
    }

    // What the library's screen holds, cell by cell. A new screen is blank,
    // so the first render sends only the cells that are not.
    Rows shadow_ = blank_rows();
    bool shadow_valid_ = true;
    bool too_small_ = false;
    bool notice_shown_ = false;
    bool ending_ = false;
};

// The backend the console runs on, owned here.
std::unique_ptr<TerminalBackend> terminal_backend;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("torvane: " + what);
}

// A string capability of the terminal type now set up, or null where the
// type has none (tigetstr's -1 for a name that is no string included).
const char* capability(const char* name) {
    const char* value = tigetstr(name);
    return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

// Looks the terminal type up before curses starts, so that nothing is sent
// to a terminal the game cannot be shown on: one the library does not know,
// or one that cannot place the cursor (dumb, a printing terminal).
void refuse_unusable_type(const char* type) {
    int found = 0;
    bool known = setupterm(type, fileno(tty_out), &found) == OK;
    bool addressable = known && capability("cup") != nullptr;
    if (known) del_curterm(cur_term);
    if (!known && found != 1) fail(std::string("unknown terminal type '") + type + "'");
    if (!addressable) {
        fail(std::string("terminal type '") + type + "' cannot place the cursor");
    }
}

}  // namespace

void start_terminal_console() {
    // Opened as it stands, never created: where there is no /dev/tty (a
    // container or a chroot without /dev) nothing is made in its place.
    // curses takes an input and an output stream, each on a descriptor of
    // its own.
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fail(std::string("no terminal: /dev/tty: ") + std::strerror(errno));
    if (!isatty(fd)) fail("no terminal: /dev/tty is not a terminal");
    const int out_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    FILE* in = fdopen(fd, "r");
    FILE* out = out_fd < 0 ? nullptr : fdopen(out_fd, "w");
    if (in == nullptr || out == nullptr) {
        fail(std::string("no terminal: /dev/tty: ") + std::strerror(errno));
    }
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') fail("no terminal type: TERM is not set");
    // The size comes from the terminal itself, never from LINES or COLUMNS.
    use_env(FALSE);
    use_tioctl(TRUE);
    start_terminal_console_on(in, out, type);
}

void start_terminal_console_on(FILE* in, FILE* out, const char* type) {
    tty_in = in;
    tty_out = out;
    tty_fd = fileno(tty_in);
    tty_out_fd = fileno(tty_out);
    // The terminal's character set, from the locale as every program takes it.
    std::setlocale(LC_CTYPE, "");
    utf8_terminal = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    have_saved_termios = tcgetattr(tty_fd, &saved_termios) == 0;

    if (pipe(signal_pipe) != 0) fail(std::string("pipe: ") + std::strerror(errno));
    for (int fd : signal_pipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    // Our handlers go in before curses starts, so curses leaves these signals to us.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                    SIGXCPU, SIGXFSZ, SIGWINCH, SIGTSTP, SIGCONT}) {
        install(sig, on_signal);
    }
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) install(sig, on_fatal);
    std::signal(SIGPIPE, SIG_IGN);

    refuse_unusable_type(type);
    terminal_screen = newterm(type, tty_out, tty_in);
    if (terminal_screen == nullptr) fail(std::string("unknown terminal type '") + type + "'");
    set_term(terminal_screen);
    curses_up = 1;
    std::atexit(restore_terminal);

    const char* cnorm = capability("cnorm");
    if (cnorm != nullptr && std::strlen(cnorm) < sizeof show_cursor) {
        std::strcpy(show_cursor, cnorm);
    }

    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    // The library takes 8 bits of input where the terminal's modes say so;
    // input that is no terminal has no modes, and its bytes are 8 bits.
    if (!isatty(tty_fd)) meta(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(ESCAPE_WAIT_MS);
    curs_set(1);

    // Terminals that place the cursor with a control sequence (ESC [) read
    // others and pass over those they do not know; vt52 and its kind do not.
    const char* address = capability("cup");
    if (address != nullptr && std::strncmp(address, "\x1b[", 2) == 0) {
        alt_escape_wanted = true;
        ask_alt_escape();
    }
    // The console refers to the backend; the one before it, ended by
    // start_console, goes once the new one is in place.
    auto started = std::make_unique<TerminalBackend>();
    start_console(*started);
    terminal_backend = std::move(started);
}
