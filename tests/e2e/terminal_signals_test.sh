#!/usr/bin/env bash
# Signals against the real game in tmux: a crash signal (SIGSEGV, SIGABRT)
# ends it at once with 128 + the signal and the terminal's modes as before;
# bursts of signals while the terminal is too small and during a pause
# change nothing; Ctrl-Z gives the terminal back every time, also after a
# resume; after SIGSTOP and SIGCONT the screen is drawn again over stray
# text; keys typed while the too-small notice shows are dropped, keys typed
# during a pause are read after it.
source "$(dirname "$0")/lib.sh"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
ended() { [ ! -e "/proc/$1" ] || [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" = Z ]; }

# start_game_jobs: as start_game, the game as a job of its own, without core
# files; the terminal's modes are also kept each time it stops, in
# .stty-stopped-1, .stty-stopped-2 and .stty-stopped-3. A stopped job ends
# the shell's command it was resumed in, so each resume is a line of its own.
start_game_jobs() {
    rm -f "$WORK/.status" "$WORK/.stty-after" "$WORK"/.stty-stopped-*
    new_server
    local resume='if [ $s = 148 ]; then n=$((n + 1)); stty -g > .stty-stopped-$n;
        while [ ! -e .resume ]; do sleep 0.05; done; rm .resume; fg > /dev/null; s=$?; fi'
    tm new-session -d -s game -x 80 -y 25 -c "$WORK" \
        "bash --norc --noprofile -c 'ulimit -c 0; set -m; n=0; stty -g > .stty-before; $(game_command) > .stdout; s=\$?
         $resume
         $resume
         $resume
         echo \$s > .status; stty -g > .stty-after; exec sleep 600'"
    tm set-option -t game status off >/dev/null
    wait_for_pid
}

# start_game_plain: the game in the shell's own process group, as a program
# that is no job; SIGSTOP and SIGCONT then come from outside, not from `fg`.
start_game_plain() {
    rm -f "$WORK/.status" "$WORK/.stty-after"
    new_server
    tm new-session -d -s game -x 80 -y 25 -c "$WORK" \
        "stty -g > .stty-before; $(game_command) > .stdout; echo \$? > .status; stty -g > .stty-after; exec sleep 600"
    tm set-option -t game status off >/dev/null
    wait_for_pid
}

finish_game() {
    stop_game
    rm -f "$WORK/t.dat"
}

# At the betting screen of a new account "t", its screen in $betting.
into_betting() {
    "${START:-start_game_jobs}"
    wait_for "Press any key to continue..."
    keys k
    wait_for "1: NEW GAME"
    keys 1
    wait_for "Input account:"
    type_text t
    keys Enter
    wait_for "8: ADD THE BET"
    betting="$(screen_rows)"
}

# In a hand, the player stood: the computer plays out with its pauses.
into_pause() {
    into_betting
    keys 8 4
    wait_for "4: CALL CARD"
    keys 2
    wait_for "   END"
}

# signal_burst N SIGNAL: sends N signals to the game as fast as they go.
signal_burst() {
    local i
    for ((i = 0; i < $1; i++)); do kill -"$2" "$GAME_PID" 2>/dev/null || break; done
}

# --- Crash signals: 128 + the signal within a second, the modes as before.
for sig in SEGV ABRT; do
    START=start_game_jobs into_betting
    t0=$(now_ms)
    kill -"$sig" "$GAME_PID"
    while ! ended "$GAME_PID"; do
        [ $(($(now_ms) - t0)) -gt 1000 ] && fail "SIG$sig: still running after one second"
        sleep 0.01
    done
    echo "SIG$sig: ended after $(($(now_ms) - t0)) ms"
    expect_eq "$(wait_exit)" "$((128 + $(kill -l "$sig")))" "exit status after SIG$sig"
    expect_terminal_restored
    finish_game
done

# --- 3000 resizes' signals while too small, then 3000 at the right size
# during a key read: the game goes on, its screen as it was.
into_betting
tm resize-window -t game -x 40 -y 12
wait_for "TORVANE needs a terminal"
signal_burst 3000 WINCH
tm resize-window -t game -x 80 -y 25
wait_for "8: ADD THE BET"
[ -e "$WORK/.status" ] && fail "the game ended in a burst while too small: $(cat "$WORK/.status")"
expect_eq "$(screen_rows)" "$betting" "the screen after a burst while too small"
# The same at the right size, during the key read.
signal_burst 3000 WINCH
[ -e "$WORK/.status" ] && fail "the game ended in a burst during a key read: $(cat "$WORK/.status")"
expect_eq "$(screen_rows)" "$betting" "the screen after a burst during a key read"
# --- Keys typed while the notice shows are dropped: none of "884x" acts.
tm resize-window -t game -x 60 -y 20
wait_for "at least 80 columns and 25 rows"
type_text "884x"
# The keys reach the game while the notice still shows (nothing on the
# screen tells when they are dropped, so a margin).
sleep 0.3
tm resize-window -t game -x 80 -y 25
wait_for "8: ADD THE BET"
expect_eq "$(screen_rows)" "$betting" "the screen after keys typed while too small"
keys 8
wait_for "t: 990 BET: 10"
keys x
expect_eq "$(wait_exit)" "0" "exit status after the keys dropped while too small"
finish_game

# --- A burst of signals during a pause, and keys typed during it: the
# burst changes nothing, and the keys are read after the pause (one to
# close the hand, "x" at the betting screen after it).
into_pause
signal_burst 1000 WINCH
type_text " x"
expect_eq "$(wait_exit 10)" "0" "exit status after keys typed during a pause"
finish_game

# --- Ctrl-Z, fg, Ctrl-Z: the terminal's modes are given back at each stop.
into_betting
for n in 1 2; do
    keys C-z
    for i in $(seq 1 100); do
        [ -e "$WORK/.stty-stopped-$n" ] && break
        sleep 0.05
    done
    [ -e "$WORK/.stty-stopped-$n" ] || fail "Ctrl-Z number $n did not stop the game"
    expect_eq "$(cat "$WORK/.stty-stopped-$n")" "$(cat "$WORK/.stty-before")" "terminal modes at stop $n"
    resume_game
    wait_for "8: ADD THE BET"
done
keys 8
wait_for "t: 990 BET: 10"
keys x
expect_eq "$(wait_exit)" "0" "exit status after two suspends"
expect_terminal_restored
finish_game

# --- SIGSTOP, stray text, SIGCONT: the whole screen is drawn again.
START=start_game_plain into_betting
kill -STOP "$GAME_PID"
for i in $(seq 1 100); do
    [ "$(cut -d' ' -f3 "/proc/$GAME_PID/stat")" = T ] && break
    sleep 0.05
done
printf '\033[2J\033[Hstray text' > "$(tm display-message -p -t game '#{pane_tty}')"
wait_for "stray text"
kill -CONT "$GAME_PID"
for i in $(seq 1 100); do
    [ "$(screen_rows)" = "$betting" ] && break
    sleep 0.05
done
expect_eq "$(screen_rows)" "$betting" "the screen after SIGSTOP, stray text and SIGCONT"
keys x
expect_eq "$(wait_exit)" "0" "exit status after SIGSTOP and SIGCONT"
expect_terminal_restored
finish_game

expect_none_running
echo "terminal_signals: passed"
