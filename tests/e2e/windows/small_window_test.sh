#!/usr/bin/env bash
# The Windows program under Wine in a window smaller than 80x25: the notice
# instead of the game, keys typed meanwhile dropped, Ctrl-C still ending it.
# Wine's console sends no WINDOW_BUFFER_SIZE_EVENT for a tmux resize and
# keeps its first size, so the game's return once the window is large
# enough cannot be seen here.
source "$(dirname "$0")/lib.sh"

start_game 70 20
wait_for "TORVANE needs a terminal of at least 80 columns and 25 rows." 30
expect_eq "$(screen | grep -c .)" "1" "lines on the screen: the notice alone"
# Any key leaves the title and "x" at the menu ends the game: dropped, they
# change nothing.
keys a x
sleep 1
expect_eq "$(screen | grep -c .)" "1" "lines on the screen after keys"
[ -s "$WORK/.status" ] && fail "the game ended on keys typed while the notice showed"
keys C-c
expect_eq "$(wait_exit 10)" "$CONTROL_C_STATUS" "exit status after Ctrl-C"
expect_terminal_restored
stop_game
expect_none_running 10
echo "windows small window: passed"
