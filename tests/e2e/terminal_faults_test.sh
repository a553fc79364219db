#!/usr/bin/env bash
# Terminal faults against the real game in tmux: hang-up and SIGTERM during a
# key read and during a pause end it within a second; Ctrl-C at the account
# prompt and in a hand gives 130 with the terminal restored; a burst of 100
# resizes leaves the screen as it was; a closed input is the run-time stop.
# Each fault prints its measured time to end.
source "$(dirname "$0")/lib.sh"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# ended PID: the process is gone (or a zombie waiting for its parent).
ended() { [ ! -e "/proc/$1" ] || [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" = Z ]; }

# time_to_end PID SINCE_MS WHAT: waits up to a second for PID to end and
# prints how long it took since SINCE_MS; fails past the second.
time_to_end() {
    local pid="$1" since="$2" what="$3"
    while ! ended "$pid"; do
        [ $(($(now_ms) - since)) -gt 1000 ] && fail "$what: still running after one second"
        sleep 0.01
    done
    echo "$what: ended after $(($(now_ms) - since)) ms"
}

# Ends the session of a game that has ended, and drops its account file.
finish_game() {
    tm kill-session -t game >/dev/null 2>&1 || true
    rm -f "$WORK/t.dat"
}

# The new account prompt with the name "t" typed, not yet entered.
at_prompt() {
    "${START:-start_game}"
    wait_for "Press any key to continue..."
    keys k
    wait_for "1: NEW GAME"
    keys 1
    wait_for "Input account:"
    type_text t
}

# A new account "t" with a stake of 10, in its first hand.
into_hand() {
    at_prompt
    keys Enter
    wait_for "8: ADD THE BET"
    keys 8 4
    wait_for "4: CALL CARD"
}

# In a hand, the player stands: the computer plays out alone, pausing
# (500 ms before each card, 1000 ms after its stand) with the screen shown.
into_pause() {
    into_hand
    keys 2
    wait_for "   END"
}

# Hang-up: the pane is killed, closing the terminal; the shell around the
# game passes the hang-up on to it as a signal.
hang_up() {
    t0=$(now_ms); tm kill-pane -t game
    time_to_end "$GAME_PID" "$t0" "hang-up $1"
    finish_game
}
start_game
wait_for "Press any key to continue..."
hang_up "during a key read"
into_pause
hang_up "during a pause"

# The same with a shell that ignores the hang-up: no signal reaches the game,
# only the end of its input, which is the run-time stop.
start_game_outliving_pane() {
    rm -f "$WORK/.status" "$WORK/.stty-after" "$WORK/.stdout"
    new_server
    tm new-session -d -s game -x 80 -y 25 -c "$WORK" \
        "trap '' HUP; $(game_command) > .stdout; echo \$? > .status; touch .stty-after"
    tm set-option -t game status off >/dev/null
    wait_for_pid
}
start_game_outliving_pane
wait_for "Press any key to continue..."
hang_up "during a key read, no signal"
expect_eq "$(wait_exit)" "217" "exit status after a hang-up without a signal"
expect_eq "$(sed -n 2p "$WORK/.stdout")" "Read past end of file" "stop after a hang-up without a signal"
# Its lines name the routines on the stack, by the names the program exports.
for routine in "read_key()" "RUN_PROGRAM()" "_start"; do
    grep -qx "  \\\$[0-9A-F]\{8\}  $routine" "$WORK/.stdout" ||
        fail "the report does not name $routine: $(cat "$WORK/.stdout")"
done
START=start_game_outliving_pane into_pause
hang_up "during a pause, no signal"
expect_eq "$(wait_exit)" "217" "exit status after a hang-up without a signal in a pause"
# While the terminal is too small the game reads no keys, but a hang-up still ends it.
start_game_outliving_pane
wait_for "Press any key to continue..."
tm resize-window -t game -x 40 -y 12
wait_for "TORVANE needs a terminal"
hang_up "while the terminal is too small, no signal"
expect_eq "$(wait_exit)" "217" "exit status after a hang-up while too small"

# SIGTERM: status 143, the terminal restored.
start_game
wait_for "Press any key to continue..."
t0=$(now_ms); kill -TERM "$GAME_PID"
time_to_end "$GAME_PID" "$t0" "SIGTERM during a key read"
expect_eq "$(wait_exit)" "143" "exit status after SIGTERM during a key read"
expect_terminal_restored
finish_game

into_pause
t0=$(now_ms); kill -TERM "$GAME_PID"
time_to_end "$GAME_PID" "$t0" "SIGTERM during a pause"
expect_eq "$(wait_exit)" "143" "exit status after SIGTERM during a pause"
expect_terminal_restored
finish_game

# Ctrl-C: status 130, the terminal restored; at the prompt nothing is saved.
at_prompt
t0=$(now_ms); keys C-c
time_to_end "$GAME_PID" "$t0" "Ctrl-C at the account prompt"
expect_eq "$(wait_exit)" "130" "exit status after Ctrl-C at the account prompt"
expect_terminal_restored
[ -e "$WORK/t.dat" ] && fail "Ctrl-C at the prompt left an account file"
finish_game

into_hand
t0=$(now_ms); keys C-c
time_to_end "$GAME_PID" "$t0" "Ctrl-C in a hand"
expect_eq "$(wait_exit)" "130" "exit status after Ctrl-C in a hand"
expect_terminal_restored
expect_eq "$(stat -c %s "$WORK/t.dat")" "8" "account file size after Ctrl-C in a hand"
finish_game

# A burst of 100 resizes, smaller and larger than 80x25, then back: the same screen.
into_hand
before="$(screen_rows)"
# A resize reaches the game: too small shows the notice.
tm resize-window -t game -x 40 -y 12
wait_for "TORVANE needs a terminal"
tm resize-window -t game -x 80 -y 25
wait_for "4: CALL CARD"
expect_eq "$(screen_rows)" "$before" "the screen after one resize"
sizes=("40 12" "79 25" "80 24" "120 40" "200 60" "81 26" "10 5" "80 25" "132 43" "1 1")
t0=$(now_ms)
for i in $(seq 0 99); do
    read -r w h <<<"${sizes[$((i % ${#sizes[@]}))]}"
    tm resize-window -t game -x "$w" -y "$h"
done
burst=$(($(now_ms) - t0))
tm resize-window -t game -x 80 -y 25
sleep 0.5
expect_eq "$(screen_rows)" "$before" "the screen after 100 resizes in $burst ms"
echo "100 resizes in $burst ms: the screen came back as it was"
keys x
expect_eq "$(wait_exit)" "0" "exit status after the resizes"
finish_game

# A hang-up of a game that leads its own session: its signal ends the game
# with 129 and no report, though the last screen can no longer be written.
python3 "$(dirname "$0")/pty_driver.py" hang-up "$BIN" || fail "the hang-up of a session's leader"

# The input closed (the terminal's master side, in a session whose leader
# keeps it): the run-time stop, at once and without spinning.
python3 "$(dirname "$0")/pty_driver.py" close-input "$BIN" || fail "closing the input"

# Nothing left behind: none of the games and tmux servers this test started.
tm kill-server >/dev/null 2>&1 || true
expect_none_running
echo "terminal_faults: passed"
