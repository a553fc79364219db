#!/usr/bin/env bash
# The terminal's life: Alt+1 at the menu ends the program, Ctrl-C ends with
# 130, a terminal made too small shows a notice and the game comes back as
# it was, and the terminal is restored every time.
source "$(dirname "$0")/lib.sh"

# Alt+1 at the menu acts as "x".
start_game
wait_for "Press any key to continue..."
keys a
wait_for "1: NEW GAME"
keys M-1
expect_eq "$(wait_exit)" "0" "exit status after Alt+1"
expect_terminal_restored
stop_game

# Ctrl-C at the betting screen: 130, nothing saved.
start_game
wait_for "Press any key to continue..."
keys a 1
wait_for "Input account:"
type_text "ctrlc"
keys Enter
wait_for "8: ADD THE BET"
keys 8 C-c
expect_eq "$(wait_exit)" "130" "exit status after Ctrl-C"
expect_terminal_restored
[ -e "$WORK/ctrlc.dat" ] && fail "Ctrl-C while betting saved the account"
stop_game

# Ctrl-\ ends like every signal that would end the program: 128 + 3, the
# terminal restored, the last screen left visible.
start_game
wait_for "Press any key to continue..."
keys 'C-\'
expect_eq "$(wait_exit)" "131" "exit status after Ctrl-\\"
expect_terminal_restored
screen | grep -qF "Press any key to continue..." || fail "the last screen is not visible after Ctrl-\\"
stop_game

# Too small, then large enough again: the same screen, and keys still work.
start_game
wait_for "Press any key to continue..."
keys a 1
wait_for "Input account:"
type_text "rs"
keys Enter
wait_for "8: ADD THE BET"
before="$(screen_rows)"
tm resize-window -t game -x 60 -y 20
wait_for "at least 80 columns and 25 rows"
# The notice alone: nothing of the betting screen shows around it.
expect_eq "$(screen | sed -e 's/ *$//' -e '/^$/d')" \
    "TORVANE needs a terminal of at least 80 columns and 25 rows." "screen while too small"
tm resize-window -t game -x 80 -y 25
wait_for "8: ADD THE BET"
expect_eq "$(screen_rows)" "$before" "screen after the terminal came back to 80x25"
# Ctrl-Z suspends; on resume the screen is drawn again whole, even over
# what was written to the terminal meanwhile.
keys C-z
for i in $(seq 1 100); do
    [ "$(process_state "$GAME_PID")" = T ] && break
    sleep 0.05
done
expect_eq "$(process_state "$GAME_PID")" "T" "process state after Ctrl-Z"
printf '\033[2J\033[Hscribbled over' > "$(tm display-message -p -t game '#{pane_tty}')"
resume_game
for i in $(seq 1 100); do [ "$(screen_rows)" = "$before" ] && break; sleep 0.05; done
expect_eq "$(screen_rows)" "$before" "screen after resuming"
# Larger: the game at the top left.
# A key read after the resize: the game has taken the new size by then.
tm resize-window -t game -x 100 -y 30
keys 8
wait_for "rs: 990 BET: 10"
left_80() { cut -c1-80 | sed 's/ *$//'; }
expect_eq "$(screen_rows | sed -n '2,$p' | left_80)" "$(printf '%s\n' "$before" | sed -n '2,$p' | left_80)" \
    "screen in a larger terminal"
keys x
expect_eq "$(wait_exit)" "0" "exit status after x"
expect_terminal_restored
echo "terminal_life: passed"
