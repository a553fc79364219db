// The terminal backend over pipes in place of a terminal: a render whose
// write fails is the terminal going away, as a failed read is. The backend
// is one per process, so each case runs in a child of its own.
#include <ctype.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "accounts/account.h"
#include "accounts/unix/file_calls.h"
#include "screen/console.h"
#include "screen/unix/pipe_terminal.h"
#include "shell/state.h"

namespace {

// Starts the backend with its input and output on two pipes, runs `body`
// with the reading end of the output and the writing end of the input, and
// ends the child: status 0 and "no stop" when body returns, else the stop's
// status and message on stderr.
[[noreturn]] void run_on_pipes(const std::function<void(int output, int input)>& body,
                               const char* type = "xterm-256color", const char* locale = "C") {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) _exit(2);
    // A pipe has no size: the terminal library takes it from these.
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    // The terminal's character set, as the locale names it.
    setenv("LC_ALL", locale, 1);
    try {
        start_terminal_console_on(fdopen(in[0], "r"), fdopen(out[1], "w"), type);
        body(out[0], in[1]);
        std::fputs("no stop\n", stderr);
        _exit(0);
    } catch (const RunTimeStop& stop) {
        std::fprintf(stderr, "%s\n", stop_message(stop).c_str());
        _exit(STOP_STATUS);
    } catch (const ProgramEnd& end) {
        _exit(end.status);
    }
}

// What the terminal has been sent so far.
std::string sent(int output) {
    fcntl(output, F_SETFL, O_NONBLOCK);
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(output, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    return bytes;
}

TEST(TerminalOutput, ARenderThatReachesTheTerminalGoesOn) {
    EXPECT_EXIT(run_on_pipes([](int output, int) {
                    write_text("HAND");
                    pause_ms(1);
                    if (sent(output).find("HAND") == std::string::npos) _exit(3);
                }),
                testing::ExitedWithCode(0), "no stop");
}

TEST(TerminalOutput, AFailedRenderIsTheRunTimeStop) {
    struct Wait {
        const char* name;
        void (*wait)();
    };
    const Wait waits[] = {
        {"pause",
         [] {
             pause_ms(10);
         }},
        {"key read",
         [] {
             read_key();
         }},
    };
    for (const Wait& w : waits) {
        // The terminal's reader is gone: the write fails with EPIPE (32).
        // The input ends too, so that a render failure that went unnoticed
        // would end as a read past the end rather than wait for ever.
        EXPECT_EXIT(run_on_pipes([&](int output, int input) {
                        write_text("HAND");
                        close(output);
                        close(input);
                        w.wait();
                    }),
                    testing::ExitedWithCode(STOP_STATUS), "Unknown Run-Time error : 032")
            << w.name;
    }
}

// Bytes as a terminal of a type sends them, in a locale, and what the reads give.
struct KeyCase {
    const char* type;
    std::string bytes;
    std::vector<int> codes;
    const char* locale = "C";
};

void expect_reads(const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
        std::string shown;
        for (unsigned char b : c.bytes) shown += " " + std::to_string(b);
        EXPECT_EXIT(run_on_pipes(
                        [&](int, int input) {
                            if (write(input, c.bytes.data(), c.bytes.size()) !=
                                static_cast<ssize_t>(c.bytes.size())) {
                                _exit(2);
                            }
                            // The input ends after the key: a key that gave no
                            // read ends the run rather than waiting for ever.
                            close(input);
                            for (int want : c.codes) {
                                int got = -1;
                                try {
                                    got = static_cast<unsigned char>(read_key());
                                } catch (const RunTimeStop&) {
                                    std::fprintf(stderr, "no key, not %d\n", want);
                                    _exit(3);
                                }
                                if (got != want) {
                                    std::fprintf(stderr, "read %d, not %d\n", got, want);
                                    _exit(3);
                                }
                            }
                            // And nothing more: the next read meets the end of the input.
                            std::fprintf(stderr, "then read %d\n",
                                         static_cast<unsigned char>(read_key()));
                            _exit(4);
                        },
                        c.type, c.locale),
                    testing::ExitedWithCode(STOP_STATUS), "^Read past end of file\n$")
            << c.type << " " << c.locale << ":" << shown;
    }
}

TEST(TerminalKeys, AKeyTheLibraryNamesReadsAsItsNameOrItsKeypadLabel) {
    expect_reads({
        // vt52's cursor keys are Esc and a letter, as Alt+letter is elsewhere.
        {"vt52",
         "\x1b"
         "A",
         {0, 72}},
        {"vt52",
         "\x1b"
         "D",
         {0, 75}},
        // The keypad's corners and centre type their labels, which differ by type.
        {"vt100", "\x1bOq", {'1'}},
        {"vt100", "\x1bOr", {'2'}},
        {"vt100", "\x1bOt", {'4'}},
        {"xterm-256color", "\x1bOw", {'7'}},
        {"xterm-256color", "\x1bOu", {'5'}},
        // The keypad's centre in normal mode, which the library names its beginning.
        {"xterm-256color", "\x1bOE", {'5'}},
        // A modified key the library names with no name of ours: its bytes tell it.
        {"xterm-256color", "\x1b[1;5A", {0, 141}},
        {"xterm-256color", "\x1b[1;2P", {0, 84}},
    });
}

TEST(TerminalKeys, TheLibrarysFunctionKeysAloneAndWithShift) {
    // xterm's F1 to F12, which the library names F1 to F12, and with Shift,
    // which it names F13 to F24: the PC's codes 59-68, 133, 134 and 84-93, 135, 136.
    const char* plain[] = {"OP",   "OQ",   "OR",   "OS",   "[15~", "[17~",
                           "[18~", "[19~", "[20~", "[21~", "[23~", "[24~"};
    const char* shifted[] = {"[1;2P",  "[1;2Q",  "[1;2R",  "[1;2S",  "[15;2~", "[17;2~",
                             "[18;2~", "[19;2~", "[20;2~", "[21;2~", "[23;2~", "[24;2~"};
    const int plain_codes[] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134};
    const int shifted_codes[] = {84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 135, 136};
    std::vector<KeyCase> cases;
    for (int i = 0; i < 12; ++i) {
        cases.push_back({"xterm-256color", std::string("\x1b") + plain[i], {0, plain_codes[i]}});
        cases.push_back(
            {"xterm-256color", std::string("\x1b") + shifted[i], {0, shifted_codes[i]}});
    }
    // The Linux console's F1, which it sends as ESC [ [ A.
    cases.push_back({"linux", "\x1b[[A", {0, 59}});
    expect_reads(cases);
}

TEST(TerminalKeys, BytesAndCharacters) {
    using namespace std::string_literals;
    expect_reads({
        // NUL (Ctrl-@, Ctrl-Space) is the PC's Ctrl-2: 0, then 3.
        {"xterm-256color", "\0k"s, {0, 3, 'k'}},
        // 0xFF is a key of its own; Esc with it is no key at all, and takes
        // nothing after it.
        {"xterm-256color", "\xff", {0xFF}},
        {"xterm-256color", "\x1b\xffk", {'k'}},
        // A terminal of 8-bit characters: each byte is a character.
        {"xterm-256color", "\xc3\xa9", {0xC3, 0xA9}},
        // A UTF-8 terminal: a character of two bytes is one key, its Latin-1 byte.
        {"xterm-256color", "\xc3\xa9k", {0xE9, 'k'}, "C.UTF-8"},
        {"xterm-256color", "\xc3\xae\xc3\xbf", {0xEE, 0xFF}, "C.UTF-8"},
        {"xterm-256color", "\xc2\xa0", {0xA0}, "C.UTF-8"},
        // Beyond U+00FF: no key. Esc and a character (Alt with it): no key.
        {"xterm-256color",
         "\xe2\x82\xac"
         "k",
         {'k'},
         "C.UTF-8"},
        {"xterm-256color",
         "\xf0\x9f\x82\xa1"
         "k",
         {'k'},
         "C.UTF-8"},
        {"xterm-256color", "\x1b\xc3\xa9k", {'k'}, "C.UTF-8"},
        // A character that cuts a sequence short is the key, whole.
        {"xterm-256color", "\x1b[1\xc3\xa9k", {0xE9, 'k'}, "C.UTF-8"},
        // Bytes that are no UTF-8 character are keys of their own.
        {"xterm-256color", "\xff\xa9", {0xFF, 0xA9}, "C.UTF-8"},
        {"xterm-256color", "\xc3k", {0xC3, 'k'}, "C.UTF-8"},
        {"xterm-256color", "\xe0\x80", {0xE0, 0x80}, "C.UTF-8"},
        // Alt as Esc and the key still reads as Alt.
        {"xterm-256color", "\x1bn", {0, '1'}, "C.UTF-8"},
    });
}

// A terminal of 8-bit characters in a locale where a byte above 127 is a
// capital whose small letter is a plain one: Turkish, where the small of
// İ (0xDD) is i. Alt with it is no key, as Alt with any byte above 127. The
// locale is compiled into a folder of the test's own, which LOCPATH names.
TEST(TerminalKeys, AltWithAByteAbove127IsNoKeyWhateverItsSmallLetter) {
    char folder[] = "/tmp/torvane-locale.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // Gone at the end, also when a step fails.
    struct Made {
        const char* folder;
        ~Made() {
            unsetenv("LOCPATH");
            std::filesystem::remove_all(folder);
        }
    } made_folder{folder};
    const char* const turkish = "tr_TR.ISO-8859-9";
    const std::string made = std::string(folder) + "/" + turkish;
    const char* argv[] = {"localedef", "-i", "tr_TR", "-f", "ISO-8859-9", made.c_str(), nullptr};
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) == 0) {
        waitpid(pid, &status, 0);
    }
    ASSERT_EQ(status, 0) << "localedef could not make " << turkish << " (Debian's locales)";
    setenv("LOCPATH", folder, 1);
    // The locale is there, and its small letter of 0xDD is i: looked at in a
    // child, as the C library keeps the folders of LOCPATH for good.
    EXPECT_EXIT(
        {
            locale_t locale = newlocale(LC_CTYPE_MASK, turkish, nullptr);
            _exit(locale != nullptr && tolower_l(0xDD, locale) == 'i' ? 0 : 3);
        },
        testing::ExitedWithCode(0), "")
        << turkish << " is not a locale whose small letter of 0xDD is i";
    expect_reads({
        {"xterm-256color", "\x1b\xddk", {'k'}, turkish},
        {"xterm-256color", "\xdd", {0xDD}, turkish},
        // Alt with a capital is Alt with its letter, though the locale's small
        // letter of I is a dotless i (0xFD).
        {"xterm-256color", "\x1bIk", {0, 23, 'k'}, turkish},
        {"xterm-256color", "\x1b\xddk", {'k'}},
    });
}

TEST(TerminalKeys, EscAloneIsAKeyAndASequenceCutShortByNothingIsNone) {
    expect_reads({
        {"xterm-256color", "\x1b", {27}},
        {"xterm-256color", "\x1b[", {}},
        {"xterm-256color", "\x1bO", {}},
        {"xterm-256color", "\x1b[1;", {}},
        {"vt52", "\x1b", {27}},
    });
}

TEST(TerminalEnd, TheLastScreenIsDrawnThenCopiedAsLines) {
    // vt100 has no screen of its own for the game: what the terminal shows at
    // the end is what was drawn there, followed by the copy as plain lines.
    EXPECT_EXIT(run_on_pipes(
                    [](int output, int) {
                        write_text("VERDICT");
                        goto_xy(3, 3);
                        write_text("last row");
                        end_console();
                        const std::string bytes = sent(output);
                        const std::string copy = "VERDICT\n\n  last row\n";
                        const std::size_t at = bytes.rfind(copy);
                        if (at == std::string::npos || at + copy.size() != bytes.size()) _exit(3);
                        const std::string drawn = bytes.substr(0, at);
                        if (drawn.find("VERDICT") == std::string::npos) _exit(4);
                        if (drawn.find("last row") == std::string::npos) _exit(5);
                    },
                    "vt100"),
                testing::ExitedWithCode(0), "no stop");
}

TEST(TerminalEnd, EightBitCharactersShowAsThemselvesInAUtf8Terminal) {
    EXPECT_EXIT(run_on_pipes(
                    [](int output, int) {
                        write_text("Andr\xe9 \x85");
                        end_console();
                        const std::string bytes = sent(output);
                        // Drawn and copied as UTF-8; a control byte as a placeholder.
                        const std::string copy = "Andr\xc3\xa9 ?\n";
                        if (bytes.size() < copy.size() ||
                            bytes.compare(bytes.size() - copy.size(), copy.size(), copy) != 0) {
                            _exit(3);
                        }
                        if (bytes.substr(0, bytes.size() - copy.size()).find("Andr\xc3\xa9") ==
                            std::string::npos) {
                            _exit(4);
                        }
                    },
                    "xterm-256color", "C.UTF-8"),
                testing::ExitedWithCode(0), "no stop");
}

TEST(TerminalEnd, AltAsEscIsAskedOfTerminalsThatTakeControlSequencesAndPutBack) {
    const std::string on = "\x1b[?1036s\x1b[?1036h";
    const std::string back = "\x1b[?1036r";
    struct Case {
        const char* type;
        bool asked;
    };
    for (const Case c : {Case{"xterm-256color", true}, Case{"linux", true}, Case{"vt100", true},
                         Case{"vt52", false}}) {
        EXPECT_EXIT(run_on_pipes(
                        [&](int output, int) {
                            pause_ms(1);
                            const std::string start = sent(output);
                            end_console();
                            const std::string end = sent(output);
                            const bool asked = start.find(on) != std::string::npos;
                            const bool put_back = end.find(back) != std::string::npos;
                            if (asked != c.asked || put_back != c.asked) _exit(3);
                            // Nothing of the request is sent but the request itself.
                            if (!c.asked && (start + end).find("1036") != std::string::npos) {
                                _exit(4);
                            }
                        },
                        c.type),
                    testing::ExitedWithCode(0), "no stop")
            << c.type;
    }
}

// Starts the backend under `type`: status 1 and the refusal between
// brackets on stderr, or status 0 when the type is taken.
[[noreturn]] void start_under(const char* type) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) _exit(2);
    try {
        start_terminal_console_on(fdopen(in[0], "r"), fdopen(out[1], "w"), type);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "[%s]\n", e.what());
        _exit(1);
    }
    _exit(0);
}

TEST(TerminalStart, ATerminalTypeThatCannotShowTheGameIsRefusedByName) {
    const std::pair<const char*, const char*> cases[] = {
        {"no-such-terminal", "^\\[torvane: unknown terminal type 'no-such-terminal'\\]\n$"},
        {"dumb", "^\\[torvane: terminal type 'dumb' cannot place the cursor\\]\n$"},
    };
    for (auto [type, message] : cases) {
        EXPECT_EXIT(start_under(type), testing::ExitedWithCode(1), message) << type;
    }
}

// The signal that ends the game, arriving while the save writes: the write
// is interrupted, as a signal without SA_RESTART interrupts it, and made
// again; the save completes, and the game ends by the signal at its next
// wait, never as the run-time stop for the interrupted call.
int signal_in_write = 0;
TEST(TerminalSignals, ASignalDuringTheSaveEndsTheGameByItOnceTheSaveIsDone) {
    const struct {
        int sig;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        char folder[] = "/tmp/torvane-signal.XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        signal_in_write = c.sig;
        EXPECT_EXIT(run_on_pipes([&](int, int) {
                        if (chdir(folder) != 0) _exit(2);
                        SAVE_NAME = "sig.dat";
                        TOTAL_PLAYER = 990;
                        TOTAL_COMPUTER = 970;
                        BET_PLAYER = 10;
                        BET_COMPUTER = 30;
                        ACCOUNT_FILE_CALLS.write = [](int fd, const void* data,
                                                      std::size_t size) -> ssize_t {
                            if (signal_in_write != 0) {
                                raise(std::exchange(signal_in_write, 0));
                                errno = EINTR;
                                return -1;
                            }
                            return ::write(fd, data, size);
                        };
                        SAVE();
                        pause_ms(1);
                    }),
                    testing::ExitedWithCode(c.status), "")
            << "signal " << c.sig;
        std::ifstream saved(std::string(folder) + "/sig.dat", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}),
                  std::string("\xDE\x03\xCA\x03\x0A\x00\x1E\x00", 8))
            << "signal " << c.sig;
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
