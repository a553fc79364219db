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

# The game's process runs Wine's loader with the program as its argument. A
# new prefix takes some seconds to set up on its first start.
runs_game() { tr '\0' '\n' < "/proc/$1/cmdline" 2>/dev/null | grep -qxF "$BIN"; }
START_LIMIT=30

# stdout_line N: line N of the program's standard output, without the
# carriage return that Windows ends its text lines with.
stdout_line() { sed -n "${1}p" "$WORK/.stdout" | tr -d '\r'; }
