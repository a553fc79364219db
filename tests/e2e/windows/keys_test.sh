#!/usr/bin/env bash
# The Windows program under Wine: F1 at the title, and Alt+N, Alt+M,
# Alt+period and Alt+1 acting as "1", "2", "4" and "x" by their PC codes.
# Wine does not translate the Home and End that tmux sends (its records
# name no key); the key table test covers them.
source "$(dirname "$0")/lib.sh"

start_game
wait_for "Press any key to continue..." 30
# F1 answers the title with its 0; its code, 59 (";"), is the menu's first
# read, which drops it.
keys F1
wait_for "2: LOAD GAME"
keys M-n
wait_for "Input account: (length<=8)(account <> x)"
type_text "alt"
keys Enter
wait_for "8: ADD THE BET"
keys 8
wait_for "alt: 990 BET: 10"
keys M-m
wait_for "alt: 1000 BET: 0"
keys 8 M-.
wait_for "4: CALL CARD"
expect_eq "$(file_values "$WORK/alt.dat" | cut -d' ' -f1,3)" "990 10" "saved at the start of the hand"
keys M-m
wait_for "Press any key to continue..." 20
row 7 | grep -qE "   END   (WIN|FAIL|DEUCE)" || fail "Alt+M did not stand"
keys k
wait_for "8: ADD THE BET"
keys M-1
expect_eq "$(wait_exit)" "0" "exit status after Alt+1 while betting"
stop_game
expect_none_running 10
echo "windows keys: passed"
