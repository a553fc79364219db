# End-to-end harness: runs the built torvane in a private tmux server at
# 80x25, types keys, reads the screen, the files and the exit status.
# A test script sources this file with the binary as its first argument.
set -euo pipefail

BIN="$(readlink -f "$1")"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/torvane-e2e.XXXXXX")"
# Each game gets a tmux server of its own, on a socket of its own.
GAMES=0
SOCKET="$WORK/.tmux-0"
# Every game and tmux server this test started, by process id and start time,
# for the check that none is left running: a test finds its processes by the
# ids it was given, never by name, since other games may run beside it.
STARTED=()

# The game's launcher: it writes its own process id to the file it is given,
# then becomes the game with exec, so that the id is the game's.
LAUNCHER="$WORK/.launch"
printf '#!/bin/sh\necho $$ > "$1"\nexec "%s"\n' "$BIN" > "$LAUNCHER"
chmod +x "$LAUNCHER"

tm() { tmux -S "$SOCKET" -f /dev/null "$@"; }

# new_server: the next game's socket; `tm` then talks to the server on it.
new_server() {
    GAMES=$((GAMES + 1))
    SOCKET="$WORK/.tmux-$GAMES"
}

cleanup() {
    local s
    for s in "$WORK"/.tmux-*; do
        [ -S "$s" ] && tmux -S "$s" kill-server >/dev/null 2>&1 || true
    done
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- screen:" >&2
    tm capture-pane -p -t game 2>/dev/null >&2 || true
    exit 1
}

# start_game [columns rows]: starts torvane in $WORK. When it ends, its exit
# status goes to $WORK/.status and the terminal's modes to $WORK/.stty-after
# (written beside it and renamed, so that it is never read half written).
start_game() {
    local cols="${1:-80}" rows="${2:-25}" out="> .stdout"
    # KEEP_STDOUT=1: standard output stays on the terminal, as a player has it.
    [ "${KEEP_STDOUT:-0}" = 1 ] && out=""
    rm -f "$WORK/.status" "$WORK/.stty-after"
    new_server
    # As from an interactive shell, the game runs as a job of its own (set -m),
    # so that Ctrl-Z can stop it; a stopped game is resumed with `resume_game`.
    tm new-session -d -s game -x "$cols" -y "$rows" -c "$WORK" \
        "bash --norc --noprofile -c 'set -m; stty -g > .stty-before; $(game_command) $out; s=\$?;
         while [ \$s = 148 ]; do while [ ! -e .resume ]; do sleep 0.05; done; rm .resume; fg > /dev/null; s=\$?; done;
         echo \$s > .status; stty -g > .stty-new; mv .stty-new .stty-after; exec sleep 600'"
    tm set-option -t game status off >/dev/null
    wait_for_pid
}

# stop_game: ends the tmux server of the current game and all in it.
stop_game() { tm kill-server >/dev/null 2>&1 || true; }

# game_command: the words that start the game in the current tmux server, in
# place of the binary's path in the server's command; `wait_for_pid` then
# gives its id. Every test that starts a game must start it this way.
game_command() { printf '"%s" "%s"' "$LAUNCHER" "$WORK/.pid-$GAMES"; }

# start_time PID: when the process began (field 22 of its stat), which tells
# it from a later process that got the same id; empty once it is gone.
start_time() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f20; }

# runs_game PID: the process runs the binary under test.
runs_game() { [ "$(readlink "/proc/$1/exe")" = "$BIN" ]; }
# The seconds a game may take to start.
START_LIMIT=5

# wait_for_pid: sets GAME_PID to the id of the game started by `game_command`
# in the current tmux server, once it runs the binary, and records the game
# and the server as started by this test.
wait_for_pid() {
    local i pid_file="$WORK/.pid-$GAMES"
    GAME_PID=""
    for i in $(seq 1 $((START_LIMIT * 20))); do
        [ -s "$pid_file" ] && GAME_PID="$(cat "$pid_file")"
        if [ -n "$GAME_PID" ] && runs_game "$GAME_PID"; then
            STARTED+=("$GAME_PID:$(start_time "$GAME_PID")")
            local server
            server="$(tm display-message -p '#{pid}')"
            STARTED+=("$server:$(start_time "$server")")
            return 0
        fi
        sleep 0.05
    done
    fail "torvane did not start"
}

# process_state PID: the process's state letter (T stopped, Z a zombie
# waiting for its parent); empty once it is gone.
process_state() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1; }

# running PID:START: the process recorded by `wait_for_pid` still runs (a
# zombie waiting for its parent has ended).
running() {
    local pid="${1%%:*}" start="${1#*:}"
    [ "$(start_time "$pid")" = "$start" ] || return 1
    [ "$(process_state "$pid")" != Z ]
}

# expect_none_running [seconds]: every game and tmux server this test started
# has ended within the given seconds (5 unless told).
expect_none_running() {
    local limit="${1:-5}" p i
    for p in "${STARTED[@]}"; do
        for i in $(seq 1 $((limit * 20))); do
            running "$p" || continue 2
            sleep 0.05
        done
        fail "process ${p%%:*} ($(tr '\0' ' ' < "/proc/${p%%:*}/cmdline" 2>/dev/null)) was left running"
    done
}

# resume_game: continues a game stopped by Ctrl-Z, as `fg` does.
resume_game() { touch "$WORK/.resume"; }

keys() { tm send-keys -t game "$@"; }
type_text() { tm send-keys -t game -l "$1"; }
screen() { tm capture-pane -p -t game; }
# row N: line N of the screen, with its trailing blanks.
row() { screen | sed -n "${1}p"; }

# wait_for TEXT [seconds]: waits until TEXT is on the screen.
wait_for() {
    local text="$1" limit="${2:-5}" i
    for i in $(seq 1 $((limit * 20))); do
        screen | grep -qF -- "$text" && return 0
        sleep 0.05
    done
    fail "never saw '$text'"
}

# stand_and_close_hand SECONDS: stands with "2" at once; the computer plays
# out alone within SECONDS, the player's row shows its end mark and result,
# and a key closes the hand, back to the betting.
stand_and_close_hand() {
    keys 2
    wait_for "Press any key to continue..." "$1"
    row 7 | grep -qE "   END   (WIN|FAIL|DEUCE)" || fail "the player's row has no end mark and result"
    keys k
    wait_for "8: ADD THE BET"
}

# wait_exit [seconds]: waits for the game to end and prints its exit status.
wait_exit() {
    local limit="${1:-5}" i
    for i in $(seq 1 $((limit * 20))); do
        if [ -s "$WORK/.status" ] && [ -e "$WORK/.stty-after" ]; then
            cat "$WORK/.status"
            return 0
        fi
        sleep 0.05
    done
    fail "the game did not end within $limit seconds"
}

expect_eq() {
    [ "$1" = "$2" ] || fail "$3: expected '$2', got '$1'"
}

# The terminal's modes after the game match those before it.
expect_terminal_restored() {
    expect_eq "$(cat "$WORK/.stty-after")" "$(cat "$WORK/.stty-before")" "terminal modes after the game"
}

# screen_file: the first 25 rows of the screen, for comparing two screens.
screen_rows() { screen | head -n 25; }

# The four values of an account file, as signed numbers.
file_values() { od -An -v -t d2 --endian=little "$1" | xargs; }
# line_field ROW NAME N: the money (1) or the stake (2) on a player's or the
# computer's line.
line_field() { row "$1" | sed -E "s/^$2: (-?[0-9]+) BET: (-?[0-9]+).*/\\$3/"; }
