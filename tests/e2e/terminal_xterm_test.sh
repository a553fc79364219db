#!/usr/bin/env bash
# The game in a real xterm as Debian sets it up (metaSendsEscape false, 8-bit
# input, a UTF-8 locale) on an X server of its own, keys sent as X events as
# a person at that terminal types them: Alt+N opens the new account prompt,
# Alt+period starts the hand and Alt+1 in it ends the game with the hand's
# save, each one key; and the terminal's mode 1036 is as it was before.
# Skipped (status 77) without Xvfb, xterm or xdotool, naming the package.
source "$(dirname "$0")/lib.sh"

for tool in Xvfb:xvfb xterm:xterm xdotool:xdotool; do
    command -v "${tool%%:*}" >/dev/null ||
        { echo "terminal_xterm: skipped: no ${tool%%:*} (Debian package ${tool#*:})"; exit 77; }
done

X_PIDS=()
end_x() {
    local pid
    for pid in "${X_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${X_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap 'end_x; cleanup' EXIT

# started PID: records a process this test started, for the check that none is left.
started() {
    X_PIDS+=("$1")
    STARTED+=("$1:$(start_time "$1")")
}

# The X server takes a display that is free and says which.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$WORK/.display" 2>"$WORK/.xvfb.log" &
started $!
for i in $(seq 1 200); do [ -s "$WORK/.display" ] && break; sleep 0.05; done
[ -s "$WORK/.display" ] || fail "the X server did not start: $(cat "$WORK/.xvfb.log")"
export DISPLAY=":$(cat "$WORK/.display")"

# Inside the xterm: the state of mode 1036 as the terminal reports it (DECRQM:
# 1 set, 2 reset), the game, its exit status, the mode again.
cat >"$WORK/.in-xterm" <<EOF
#!/bin/sh
cd "$WORK"
mode() {
    stty -echo -icanon
    printf '\033[?1036\$p'
    answer=\$(dd bs=1 count=11 2>/dev/null)
    stty sane
    printf '%s' "\$answer" | tr -dc '0-9;' > "\$1"
}
mode .mode-before
echo "\$WINDOWID" > .window
$(game_command) > .stdout
echo \$? > .status
mode .mode-after
exec sleep 600
EOF
chmod +x "$WORK/.in-xterm"
# xterm logs what it reads from the game, so that the test knows when the
# game's request for Alt as Esc has reached it.
LC_ALL=C.UTF-8 xterm -xrm 'XTerm*metaSendsEscape: false' -xrm 'XTerm*eightBitInput: true' \
    -l -lf "$WORK/.xterm-output" -geometry 80x25 -e "$WORK/.in-xterm" 2>"$WORK/.xterm.log" &
started $!
# The game's id, as the launcher gives it.
for i in $(seq 1 200); do [ -s "$WORK/.pid-$GAMES" ] && break; sleep 0.05; done
GAME_PID="$(cat "$WORK/.pid-$GAMES" 2>/dev/null)"
[ -n "$GAME_PID" ] || fail "the game did not start in the xterm: $(cat "$WORK/.xterm.log")"
STARTED+=("$GAME_PID:$(start_time "$GAME_PID")")

# waiting_for_key: the game sits in poll, waiting for a key (or a signal).
waiting_for_key() {
    local i
    for i in $(seq 1 200); do
        case "$(cut -d' ' -f1 "/proc/$GAME_PID/syscall" 2>/dev/null)" in 7 | 271) return 0 ;; esac
        sleep 0.05
    done
    fail "the game did not wait for a key"
}
waiting_for_key
# The request has been read by xterm, which acts on what it reads before it
# takes the next key event: a key typed before that would be sent as a
# character of its own.
for i in $(seq 1 200); do grep -qF $'\e[?1036h' "$WORK/.xterm-output" 2>/dev/null && break; sleep 0.05; done
grep -qF $'\e[?1036h' "$WORK/.xterm-output" || fail "xterm never read the request for Alt as Esc"
xdotool windowfocus --sync "$(cat "$WORK/.window")"
# Any key on the title, Alt+N for a new account, its name, a stake of 10,
# Alt+period to start the hand (which saves), Alt+1 to end the game in it.
xdotool key k alt+n
xdotool type ab
xdotool key Return 8 alt+period alt+1
for i in $(seq 1 200); do [ -s "$WORK/.mode-after" ] && break; sleep 0.05; done
expect_eq "$(cat "$WORK/.status" 2>/dev/null)" "0" "exit status after Alt+1 in the hand"
saved="$(od -An -tx1 "$WORK/ab.dat" 2>/dev/null | tr -d ' \n' || true)"
# The player's 990 and stake of 10; the computer's are drawn at random.
case "$saved" in de03????0a00????) ;; *) fail "the hand's save: '$saved'" ;; esac
expect_eq "$(cat "$WORK/.mode-after")" "$(cat "$WORK/.mode-before")" "mode 1036 after the game"
end_x
X_PIDS=()
expect_none_running
echo "terminal_xterm: passed (mode 1036 before and after: $(cat "$WORK/.mode-before"))"
