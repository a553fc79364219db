#!/usr/bin/env bash
# The Windows program under Wine: an account name typed with a character
# beyond ASCII (U+00E9) is shown as typed, saved in a file whose name shows
# that character, and found again by a later run.
# Wine keeps the file's name on Linux, and tmux shows the screen, in the
# locale's character set: the test sets a UTF-8 locale for itself.
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib.sh"

start_game
wait_for "Press any key to continue..." 30
keys a 1
wait_for "Input account: (length<=8)(account <> x)"
type_text "zoé"
wait_for "x)zoé"
expect_eq "$(row 1)" "Input account: (length<=8)(account <> x)zoé" "the name echoed as typed"
keys Enter
wait_for "zoé: 1000 BET: 0"
keys 8 4
wait_for "4: CALL CARD"
# Wine keeps a Windows file name on Linux in UTF-8.
expect_eq "$(cd "$WORK" && ls -- *.dat)" "zoé.dat" "the account file's name"
expect_eq "$(file_values "$WORK/zoé.dat" | cut -d' ' -f1,3)" "990 10" "saved at the start of the hand"
keys x
expect_eq "$(wait_exit)" "0" "exit status"
stop_game

start_game
wait_for "Press any key to continue..." 30
keys a 2
wait_for "IF account=x then EXIT"
type_text "zoé"
keys Enter
wait_for "8: ADD THE BET"
expect_eq "$(line_field 1 zoé 1)" "990" "the loaded player's money"
keys x
expect_eq "$(wait_exit)" "0" "exit status"
stop_game
expect_none_running 10
echo "windows Latin-1 name: passed"
