// What a player feels of torvane, each figure beside its floor measured in
// the same run: the bytes an update sends, the CPU time of a render, the
// start-up, the memory and the CPU used while waiting. Prints one table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "floor.h"
#include "pty_program.h"
#include "screen/hosted/frames.h"
#include "screens.h"
#include "wire.h"

namespace {

constexpr int STARTS = 101;
constexpr int IDLE_MS = 10000;
constexpr int REPETITIONS = 5;
// The last text of the title screen, which both programs draw.
constexpr const char* DRAWN = "continue...";
// The last text of the main menu.
constexpr const char* MENU_DRAWN = "EXIT";

struct Row {
    std::string figure;
    std::string measured;
    std::string anchor;
    double ratio;  // below 0: none
    std::string target;
    bool met;
};
using Table = std::vector<Row>;

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A scratch working directory for the account file of the scripted hand and
// for the programs started in a terminal.
class ScratchDir {
  public:
    ScratchDir() {
        char name[] = "/tmp/torvane-bench.XXXXXX";
        if (mkdtemp(name) == nullptr) throw std::runtime_error("cannot make a scratch directory");
        path = name;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// The screens in the order the game drew them, rendered by the backend.
void measure_bytes(Table& table, Wire& wire, const std::vector<ScreenModel>& screens) {
    std::vector<std::size_t> sent;
    for (const auto& screen : screens) sent.push_back(wire.bytes_to(screen));
    auto against_minimal = [&](const std::string& figure, Step from, Step to) {
        std::size_t minimal = minimal_bytes(screens[from], screens[to]);
        double ratio = static_cast<double>(sent[to]) / static_cast<double>(minimal);
        table.push_back({figure, std::to_string(sent[to]) + " B",
                         "minimal " + std::to_string(minimal) + " B", ratio, "<= 1.5x minimal",
                         ratio <= 1.5});
    };
    against_minimal("bytes: betting key raising the stake", BET_NOTHING, BET_RAISED);
    std::size_t full = full_repaint_bytes(screens[BET_RAISED], terminal_clear());
    double ratio = static_cast<double>(sent[BET_RAISED]) / static_cast<double>(full);
    table.push_back({"", "", "full repaint " + std::to_string(full) + " B", ratio,
                     "<= 0.25x repaint", ratio <= 0.25});
    against_minimal("bytes: one card dealt", COMPUTER_STOOD, PLAYER_CARD);
    against_minimal("bytes: first table screen of a hand", BET_RAISED, HAND_BEGUN);
}

// Keeps the median CPU time of each benchmark, in microseconds, instead of printing.
class Collector : public benchmark::BenchmarkReporter {
  public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred)
                errors += run.benchmark_name() + ": " + run.error_message + "\n";
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                micros[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
    }
    std::map<std::string, double> micros;
    std::string errors;
};

// Each iteration is one update, back and forth between two screens: through
// the game's backend, and as ncurses alone would be told of it.
void measure_cpu(Table& table, Wire& wire, const std::vector<ScreenModel>& screens) {
    auto time_renders = [&wire](benchmark::State& state, const ScreenModel& a,
                                const ScreenModel& b) {
        wire.render(a);
        bool forward = true;
        for (auto _ : state) {
            wire.render(forward ? b : a);
            forward = !forward;
        }
    };
    auto time_curses = [](benchmark::State& state, const ScreenModel& a, const ScreenModel& b) {
        CursesUpdate there = curses_update(a, b);
        CursesUpdate back = curses_update(b, a);
        curses_show(a);
        bool forward = true;
        for (auto _ : state) {
            curses_apply(forward ? there : back);
            forward = !forward;
        }
    };
    const ScreenModel& bet_from = screens[BET_NOTHING];
    const ScreenModel& bet_to = screens[BET_RAISED];
    const ScreenModel& card_from = screens[COMPUTER_STOOD];
    const ScreenModel& card_to = screens[PLAYER_CARD];
    // The backend's renders go first: ncurses alone writes behind the
    // backend's record of what the terminal shows.
    for (auto* registered :
         {benchmark::RegisterBenchmark("render_betting_key", time_renders, bet_from, bet_to),
          benchmark::RegisterBenchmark("render_card", time_renders, card_from, card_to),
          benchmark::RegisterBenchmark("curses_betting_key", time_curses, bet_from, bet_to),
          benchmark::RegisterBenchmark("curses_card", time_curses, card_from, card_to)}) {
        registered->Unit(benchmark::kMicrosecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly();
    }
    Collector collector;
    wire.start_draining();
    benchmark::RunSpecifiedBenchmarks(&collector);
    wire.stop_draining();
    if (!collector.errors.empty()) throw std::runtime_error(collector.errors);

    auto row = [&](const std::string& figure, const std::string& ours, const std::string& floor) {
        if (!collector.micros.count(ours) || !collector.micros.count(floor)) {
            throw std::runtime_error("no timing of " + ours + " and " + floor);
        }
        double us = collector.micros[ours];
        double floor_us = collector.micros[floor];
        table.push_back({figure, fixed(us, 2) + " us",
                         "ncurses alone " + fixed(floor_us, 2) + " us", us / floor_us, "<= 50 us",
                         us <= 50});
    };
    row("cpu: render of a betting key", "render_betting_key", "curses_betting_key");
    row("cpu: render of one card", "render_card", "curses_card");
}

struct Start {
    double seconds;
    long rss_kib;
};

// torvane from its exec to the title drawn; its memory is read there, on
// the same screen as the bare program's, before a key leads to the menu
// and "x" ends it.
Start start_torvane(const std::string& dir) {
    PtyProgram game(TORVANE_PATH, dir);
    Start start{game.wait_for(DRAWN), 0};
    start.rss_kib = game.peak_rss_kib();
    game.send(" ");
    game.wait_for(MENU_DRAWN);
    game.send("x");
    if (!game.finish()) throw std::runtime_error("torvane did not end with status 0 on x");
    return start;
}

Start start_bare(const std::string& dir) {
    PtyProgram bare(BARE_PATH, dir);
    Start start{bare.wait_for(DRAWN), 0};
    start.rss_kib = bare.peak_rss_kib();
    bare.send(" ");
    if (!bare.finish()) throw std::runtime_error("the bare program did not end with status 0");
    return start;
}

// Starts of the two programs taken in turn.
void measure_starts(Table& table, const std::string& dir) {
    std::vector<double> game_s, bare_s, game_kib, bare_kib;
    for (int i = 0; i < STARTS; ++i) {
        Start game = start_torvane(dir);
        Start bare = start_bare(dir);
        game_s.push_back(game.seconds);
        bare_s.push_back(bare.seconds);
        game_kib.push_back(static_cast<double>(game.rss_kib));
        bare_kib.push_back(static_cast<double>(bare.rss_kib));
    }
    double ms = median(game_s) * 1000;
    double bare_ms = median(bare_s) * 1000;
    table.push_back({"start-up: exec to title drawn", fixed(ms, 2) + " ms",
                     "bare ncurses " + fixed(bare_ms, 2) + " ms", ms / bare_ms, "<= 1.15x bare",
                     ms / bare_ms <= 1.15});
    double kib = median(game_kib);
    double bare = median(bare_kib);
    table.push_back({"peak RSS at the title", fixed(kib, 0) + " KiB",
                     "bare ncurses " + fixed(bare, 0) + " KiB", kib / bare, "<= 1.12x bare",
                     kib / bare <= 1.12});
}

// Both programs waiting for a key over the same ten seconds.
void measure_idle(Table& table, const std::string& dir) {
    PtyProgram game(TORVANE_PATH, dir);
    PtyProgram bare(BARE_PATH, dir);
    game.wait_for(DRAWN);
    game.send(" ");
    game.wait_for(MENU_DRAWN);
    bare.wait_for(DRAWN);
    long game_before = game.cpu_ticks();
    long bare_before = bare.cpu_ticks();
    game.idle(IDLE_MS);
    long ticks = game.cpu_ticks() - game_before;
    long bare_ticks = bare.cpu_ticks() - bare_before;
    game.send("x");
    bare.send(" ");
    if (!game.finish() || !bare.finish()) throw std::runtime_error("an idle program did not end");
    table.push_back({"idle: CPU at the menu over 10 s", std::to_string(ticks) + " ticks",
                     "bare ncurses " + std::to_string(bare_ticks) + " ticks", -1, "0 ticks",
                     ticks == 0});
}

void print_table(const Table& table) {
    const char* format = "%-36s  %-10s  %-22s  %-6s  %-16s  %s\n";
    std::printf(format, "figure", "torvane", "anchor", "ratio", "target", "met");
    for (const auto& row : table) {
        std::string ratio = row.ratio < 0 ? "-" : fixed(row.ratio, 2) + "x";
        std::printf(format, row.figure.c_str(), row.measured.c_str(), row.anchor.c_str(),
                    ratio.c_str(), row.target.c_str(), row.met ? "yes" : "NO");
    }
    std::printf(
        "\nBytes: xterm-256color at 80x25 into a pipe. CPU: median of %d repetitions, "
        "one update per iteration.\nStart-up and peak RSS (VmHWM): median of %d starts "
        "each, in a pseudo-terminal.\n",
        REPETITIONS, STARTS);
}

int run() {
    ScratchDir scratch;
    if (chdir(scratch.path.c_str()) != 0) throw std::runtime_error("cannot enter " + scratch.path);
    Table table;
    std::vector<ScreenModel> screens = play_scripted_match();
    Wire wire;
    measure_bytes(table, wire, screens);
    measure_cpu(table, wire, screens);
    // Give the terminal back and the signals their defaults before starting
    // programs, which would inherit an ignored SIGPIPE.
    end_console();
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT, SIGPIPE}) {
        std::signal(sig, SIG_DFL);
    }
    measure_starts(table, scratch.path);
    measure_idle(table, scratch.path);
    print_table(table);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        return run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvane_bench: %s\n", e.what());
    } catch (const ProgramEnd& end) {
        std::fprintf(stderr, "torvane_bench: ended by a signal (status %d)\n", end.status);
    } catch (const RunTimeStop& stop) {
        std::fprintf(stderr, "torvane_bench: %s", stop_report(stop).c_str());
    }
    return 1;
}
