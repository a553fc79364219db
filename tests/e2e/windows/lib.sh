# End-to-end harness for the Windows program: the Linux harness, with the
# game started as `wine torvane.exe` in the private tmux server at 80x25.
# A test script sources this file with the .exe as its first argument; WINE
# names the build's wine-run, which runs a program in the build's own prefix.
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

: "${WINE:?WINE must name wine-run of the build}"

# The launcher writes its own process id, then becomes Wine running the
# program, so that the id is the game's.
printf '#!/bin/sh\necho $$ > "$1"\nexec "%s" "%s"\n' "$WINE" "$BIN" > "$LAUNCHER"

# What Windows console programs end with on Ctrl-C (STATUS_CONTROL_C_EXIT,
# 0xC000013A), as a Unix exit status: its low byte.
CONTROL_C_STATUS=$((0xC000013A & 0xFF))

# wait_for_pid: as in the Linux harness, but the game's process runs Wine's
# loader with the program as its argument. A new prefix takes some seconds
# to set up on its first start.
wait_for_pid() {
    local i pid_file="$WORK/.pid-$GAMES"
    GAME_PID=""
    for i in $(seq 1 600); do
        [ -s "$pid_file" ] && GAME_PID="$(cat "$pid_file")"
        if [ -n "$GAME_PID" ] && tr '\0' '\n' < "/proc/$GAME_PID/cmdline" 2>/dev/null |
            grep -qxF "$BIN"; then
            STARTED+=("$GAME_PID:$(start_time "$GAME_PID")")
            local server
            server="$(tm display-message -p '#{pid}')"
            STARTED+=("$server:$(start_time "$server")")
            return 0
        fi
        sleep 0.05
    done
    fail "torvane.exe did not start under Wine"
}

# stdout_line N: line N of the program's standard output, without the
# carriage return that Windows ends its text lines with.
stdout_line() { sed -n "${1}p" "$WORK/.stdout" | tr -d '\r'; }

# The four values of an account file, as signed numbers.
file_values() { od -An -v -t d2 --endian=little "$1" | xargs; }
# line_field ROW NAME N: the money (1) or the stake (2) on a player's or the
# computer's line.
line_field() { row "$1" | sed -E "s/^$2: (-?[0-9]+) BET: (-?[0-9]+).*/\\$3/"; }
