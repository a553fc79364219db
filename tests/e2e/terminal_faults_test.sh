#!/usr/bin/env bash
# Terminal faults against the real game in tmux: hang-up and SIGTERM during a
# key read and during a pause end it within a second; Ctrl-C at the account
# prompt, in a hand and after a key read as an Esc sequence (Alt+K) gives 130
# with the terminal restored; one row or one column shows the too-small
# notice; a burst of 100 resizes leaves the screen as it was; a closed input
# is the run-time stop.
# A crash signal (SIGSEGV, SIGABRT) ends it at once with 128 + the signal,
# the terminal's modes as before and the request for Alt as Esc taken back;
# bursts of signals while the terminal is too small, at a key read and during
# a pause change nothing; Ctrl-Z gives the terminal back (its modes and the
# request) every time, also after a resume, and under vt52 sends no request
# at all; after SIGSTOP and SIGCONT
# the screen is drawn again over stray text; keys typed while the too-small
# notice shows are dropped, keys typed during a pause are read after it.
# Each fault prints its measured time to end.
source "$(dirname "$0")/lib.sh"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# ended PID: the process is gone (or a zombie waiting for its parent).
ended() { [ ! -e "/proc/$1" ] || [ "$(process_state "$1")" = Z ]; }

# time_to_end PID SINCE_MS WHAT: waits up to a second for PID to end and
# prints how long it took since SINCE_MS; fails past the second.
time_to_end() {
    local pid="$1" since="$2" what="$3"
    while ! ended "$pid"; do
        if [ $(($(now_ms) - since)) -gt 1000 ]; then
            # Ended here, so that a game that spins in its handler is not left running.
            kill -KILL "$pid" 2>/dev/null || true
            fail "$what: still running after one second"
        fi
        sleep 0.01
    done
    echo "$what: ended after $(($(now_ms) - since)) ms"
}

# Ends the session of a game that has ended, and drops its account file and
# what was kept of its output.
finish_game() {
    tm kill-session -t game >/dev/null 2>&1 || true
    rm -f "$WORK/t.dat" "$WORK/.sent"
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

# At the betting screen of a new account "t", its screen in $betting.
into_betting() {
    at_prompt
    keys Enter
    wait_for "8: ADD THE BET"
    betting="$(screen_rows)"
}

# A new account "t" with a stake of 10, in its first hand.
into_hand() {
    into_betting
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

# A run-time stop with standard output on the terminal, as a player has it:
# the report shows there, below the last screen, once the terminal is back.
mkdir "$WORK/stop.dat"
KEEP_STDOUT=1 start_game
wait_for "Press any key to continue..."
keys a 1
wait_for "Input account:"
type_text "stop"
keys Enter
wait_for "8: ADD THE BET"
keys 8 4
expect_eq "$(wait_exit)" "217" "exit status after the stop"
screen | grep -qx "An unhandled exception occurred at 0x[0-9A-F]\{8\} :" ||
    fail "the stop's report is not on the terminal: $(screen)"
screen | grep -qx "Access denied" || fail "the stop's message is not on the terminal: $(screen)"
stop_game
rmdir "$WORK/stop.dat"

# Alt+K at the betting screen, a key of no use there that comes as Esc and
# a letter, then "8": after a key read as an Esc sequence the game still
# waits on the terminal and its signals together, so a resize and then
# Ctrl-C reach it at once, with no key typed after them.
into_betting
keys M-k 8
wait_for "t: 990 BET: 10"
tm resize-window -t game -x 40 -y 12
wait_for "TORVANE needs a terminal"
tm resize-window -t game -x 80 -y 25
wait_for "t: 990 BET: 10"
t0=$(now_ms); keys C-c
time_to_end "$GAME_PID" "$t0" "Ctrl-C after Alt+K"
expect_eq "$(wait_exit)" "130" "exit status after Alt+K and Ctrl-C"
expect_terminal_restored
finish_game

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
# One row of 80 columns, and one column of 25 rows, are too small as well:
# the notice shows in the row, or down the column a character a row.
tm resize-window -t game -x 80 -y 1
wait_for "TORVANE needs a terminal"
tm resize-window -t game -x 80 -y 25
wait_for "4: CALL CARD"
tm resize-window -t game -x 1 -y 25
for i in $(seq 1 100); do
    [ "$(screen | head -n 7 | tr -d '\n')" = TORVANE ] && break
    sleep 0.05
done
expect_eq "$(screen | head -n 7 | tr -d '\n')" "TORVANE" "the notice down one column"
tm resize-window -t game -x 80 -y 25
wait_for "4: CALL CARD"
expect_eq "$(screen_rows)" "$before" "the screen after one row and one column"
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

# start_game_jobs [TERM]: as start_game, the game as a job of its own, without core
# files; the terminal's modes are also kept each time it stops (Ctrl-Z or
# SIGSTOP), in
# .stty-stopped-1, .stty-stopped-2 and .stty-stopped-3 (each written under
# another name and moved there, so that it is never read half written). A stopped job ends
# the shell's command it was resumed in, so each resume is a line of its own.
# With TERM, the game runs under that terminal type.
start_game_jobs() {
    rm -f "$WORK/.status" "$WORK/.stty-after" "$WORK"/.stty-stopped-*
    new_server
    local resume='if [ $s = 148 ] || [ $s = 147 ]; then n=$((n + 1)); stty -g > .stty-next; mv .stty-next .stty-stopped-$n;
        while [ ! -e .resume ]; do sleep 0.05; done; rm .resume; fg > /dev/null; s=$?; fi'
    tm new-session -d -s game -x 80 -y 25 -c "$WORK" \
        "bash --norc --noprofile -c 'ulimit -c 0; set -m; n=0; stty -g > .stty-before; ${1:+TERM=$1 }$(game_command) > .stdout; s=\$?
         $resume
         $resume
         $resume
         echo \$s > .status; stty -g > .stty-new; mv .stty-new .stty-after; exec sleep 600'"
    tm set-option -t game status off >/dev/null
    wait_for_pid
}

# taken_back: how often the game has taken back its request for Alt as Esc
# in what it sent since `tm pipe-pane` began keeping it in .sent.
taken_back() { grep -aoF $'\e[?1036r' "$WORK/.sent" 2>/dev/null | wc -l; }

# signal_burst N SIGNAL: sends N signals to the game as fast as they go.
signal_burst() {
    local i
    for ((i = 0; i < $1; i++)); do kill -"$2" "$GAME_PID" 2>/dev/null || break; done
}

# --- Crash signals: 128 + the signal within a second, the modes as before,
# and the request for Alt as Esc taken back (what the game sends from the
# betting screen on is kept in .sent).
for sig in SEGV ABRT; do
    START=start_game_jobs into_betting
    tm pipe-pane -t game "cat > '$WORK/.sent'"
    t0=$(now_ms); kill -"$sig" "$GAME_PID"
    time_to_end "$GAME_PID" "$t0" "SIG$sig at the betting screen"
    expect_eq "$(wait_exit)" "$((128 + $(kill -l "$sig")))" "exit status after SIG$sig"
    expect_terminal_restored
    for i in $(seq 1 100); do [ "$(taken_back)" = 1 ] && break; sleep 0.05; done
    expect_eq "$(taken_back)" 1 "SIG$sig: requests for Alt as Esc taken back"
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

# --- Ctrl-Z, fg, Ctrl-Z: the terminal's modes, and the request for Alt as
# Esc, are given back at each stop.
START=start_game_jobs into_betting
tm pipe-pane -t game "cat > '$WORK/.sent'"
for n in 1 2; do
    keys C-z
    for i in $(seq 1 100); do
        [ -e "$WORK/.stty-stopped-$n" ] && break
        sleep 0.05
    done
    [ -e "$WORK/.stty-stopped-$n" ] || fail "Ctrl-Z number $n did not stop the game"
    expect_eq "$(cat "$WORK/.stty-stopped-$n")" "$(cat "$WORK/.stty-before")" "terminal modes at stop $n"
    for i in $(seq 1 100); do [ "$(taken_back)" = "$n" ] && break; sleep 0.05; done
    expect_eq "$(taken_back)" "$n" "requests for Alt as Esc taken back by stop $n"
    resume_game
    wait_for "8: ADD THE BET"
done
keys 8
wait_for "t: 990 BET: 10"
keys x
expect_eq "$(wait_exit)" "0" "exit status after two suspends"
expect_terminal_restored
finish_game

# --- Ctrl-Z and fg under vt52, whose sequences do not begin with ESC [:
# nothing of the request for Alt as Esc is sent, at the resume or the end.
start_game_jobs vt52
wait_for "Press any key to continue..."
tm pipe-pane -t game "cat > '$WORK/.sent'"
keys C-z
for i in $(seq 1 100); do
    [ -e "$WORK/.stty-stopped-1" ] && break
    sleep 0.05
done
[ -e "$WORK/.stty-stopped-1" ] || fail "Ctrl-Z did not stop the game under vt52"
resume_game
# The key is read once the game is back, after the request had it been sent.
# (The terminal is not vt52, so the menu shows out of place: its exit line
# is what shows whole.)
keys k
wait_for "x: EXIT GAME"
keys x
expect_eq "$(wait_exit)" "0" "exit status under vt52 after a suspend"
# A mark after everything the game sent, so that all of it has been kept.
printf 'the game has ended' > "$(tm display-message -p -t game '#{pane_tty}')"
for i in $(seq 1 100); do
    grep -qaF "the game has ended" "$WORK/.sent" && break
    sleep 0.05
done
grep -qaF "the game has ended" "$WORK/.sent" || fail "the pane's output was not kept"
expect_eq "$(grep -aoF $'\e[?1036' "$WORK/.sent" | wc -l)" 0 "requests for Alt as Esc under vt52"
finish_game

# --- SIGSTOP, stray text, SIGCONT: the whole screen is drawn again.
START=start_game_jobs into_betting
kill -STOP "$GAME_PID"
for i in $(seq 1 100); do
    [ -e "$WORK/.stty-stopped-1" ] && break
    sleep 0.05
done
printf '\033[2J\033[Hstray text' > "$(tm display-message -p -t game '#{pane_tty}')"
wait_for "stray text"
# `fg` sends SIGCONT.
resume_game
for i in $(seq 1 100); do
    [ "$(screen_rows)" = "$betting" ] && break
    sleep 0.05
done
expect_eq "$(screen_rows)" "$betting" "the screen after SIGSTOP, stray text and SIGCONT"
keys x
# (The modes after it are not compared: the shell took those of the game
# stopped, which could not give them back, as its own.)
expect_eq "$(wait_exit)" "0" "exit status after SIGSTOP and SIGCONT"
finish_game

# A hang-up of a game that leads its own session: its signal ends the game
# with 129 and no report, though the last screen can no longer be written.
python3 "$(dirname "$0")/pty_driver.py" hang-up "$BIN" || fail "the hang-up of a session's leader"

# The input closed (the terminal's master side, in a session whose leader
# keeps it): the run-time stop, at once and without spinning.
python3 "$(dirname "$0")/pty_driver.py" close-input "$BIN" || fail "closing the input"

# Each refusal of a terminal type, by its exact line, before a byte is sent.
for refusal in "dumb|torvane: terminal type 'dumb' cannot place the cursor" \
    "no-such-terminal|torvane: unknown terminal type 'no-such-terminal'" \
    "|torvane: no terminal type: TERM is not set"; do
    python3 "$(dirname "$0")/pty_driver.py" refused "$BIN" "${refusal%%|*}" --message "${refusal#*|}" ||
        fail "the refusal of TERM='${refusal%%|*}'"
done

# Nothing left behind: none of the games and tmux servers this test started.
tm kill-server >/dev/null 2>&1 || true
expect_none_running
echo "terminal_faults: passed"
