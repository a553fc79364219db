#!/usr/bin/env bash
# A whole match against the real binary: a new account, a bet, a hand played
# to its end, the saved bytes, leaving with "x", and loading the account again.
source "$(dirname "$0")/lib.sh"

start_game
wait_for "Press any key to continue..."
keys a 1
wait_for "Input account: (length<=8)(account <> x)"
type_text "e2e"
keys Enter
wait_for "8: ADD THE BET"
expect_eq "$(line_field 1 e2e 1) $(line_field 1 e2e 2)" "1000 0" "player's line before betting"
computer_money="$(line_field 13 computer 1)"
computer_stake="$(line_field 13 computer 2)"
expect_eq "$((computer_money + computer_stake))" "1000" "computer's money plus its stake"
[ -e "$WORK/e2e.dat" ] && fail "the account was saved before its first hand"

keys 8 8 4
wait_for "4: CALL CARD"
expect_eq "$(file_values "$WORK/e2e.dat")" "980 $computer_money 20 $computer_stake" "saved at the start of the hand"
expect_eq "$(stat -c %s "$WORK/e2e.dat")" "8" "account file size"
saved="$(od -An -tx1 "$WORK/e2e.dat")"

# Stand at once: the computer plays out alone, then the hand waits for a key.
stand_and_close_hand 15
# The next pass: the result was paid, nothing saved yet.
expect_eq "$(od -An -tx1 "$WORK/e2e.dat")" "$saved" "file after the hand"
keys 8 x
expect_eq "$(wait_exit)" "0" "exit status after x while betting"
expect_terminal_restored
expect_eq "$(od -An -tx1 "$WORK/e2e.dat")" "$saved" "file after leaving"
stop_game

# Load it: the money as saved, both stakes dropped.
start_game
wait_for "Press any key to continue..."
keys a 2
wait_for "IF account=x then EXIT"
type_text "nosuch"
keys Enter
sleep 0.2
expect_eq "$(row 1 | sed 's/ *$//')" "Input account:" "prompt again after an unknown name"
type_text "e2e"
keys Enter
wait_for "8: ADD THE BET"
expect_eq "$(line_field 1 e2e 1) $(line_field 1 e2e 2)" "980 0" "loaded player's line"
expect_eq "$(( $(line_field 13 computer 1) + $(line_field 13 computer 2) ))" "$computer_money" \
    "loaded computer's money plus its new stake"
keys x
expect_eq "$(wait_exit)" "0" "exit status"
echo "match: passed"
