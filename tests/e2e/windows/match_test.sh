#!/usr/bin/env bash
# The Windows program under Wine: the title, the menu, a new account, bets
# and a hand played with the main keys and with the keypad's digits, the
# saved bytes, leaving with "x" and loading the account again.
source "$(dirname "$0")/lib.sh"

start_game
wait_for "Press any key to continue..." 30
expect_eq "$(row 1)" "                                  TORVANE" "title, row 1"
expect_eq "$(row 12)" "                               vedrin_3306_qx" "title, row 12"
expect_eq "$(tm display-message -p -t game '#{cursor_x},#{cursor_y}')" "52,24" "cursor after the title"
keys a
wait_for "2: LOAD GAME"
keys 1
wait_for "Input account: (length<=8)(account <> x)"
type_text "wine"
keys Enter
wait_for "8: ADD THE BET"
expect_eq "$(line_field 1 wine 1) $(line_field 1 wine 2)" "1000 0" "player's line before betting"
computer_money="$(line_field 13 computer 1)"
computer_stake="$(line_field 13 computer 2)"
expect_eq "$((computer_money + computer_stake))" "1000" "computer's money plus its stake"
expect_eq "$(tm display-message -p -t game '#{cursor_x},#{cursor_y}')" "68,2" "cursor after the betting screen"

# The keypad's digits, then the main ones: Wine's console gives the keypad
# of a Unix terminal as the digits it types.
keys KP8 KP8
wait_for "wine: 980 BET: 20"
keys 2
wait_for "wine: 990 BET: 10"
keys 8 KP4
wait_for "4: CALL CARD"
expect_eq "$(file_values "$WORK/wine.dat")" "980 $computer_money 20 $computer_stake" "saved at the start of the hand"
expect_eq "$(stat -c %s "$WORK/wine.dat")" "8" "account file size"
saved="$(od -An -tx1 "$WORK/wine.dat")"

# Stand at once: the computer plays out alone, then the hand waits for a key.
stand_and_close_hand 20
keys 8 x
expect_eq "$(wait_exit)" "0" "exit status after x while betting"
# The last screen stays, and the shell's next line comes below it.
expect_eq "$(row 2 | sed 's/ *$//')" "                                                 8: ADD THE BET" \
    "the betting screen after the end"
# The cursor stood on row 3 of the betting screen, whose last row used is the
# computer's line, row 13: the shell's next line is the one below that.
expect_eq "$(tm display-message -p -t game '#{cursor_x},#{cursor_y}')" "0,13" "cursor after the end"
expect_terminal_restored
expect_eq "$(od -An -tx1 "$WORK/wine.dat")" "$saved" "file after leaving"
[ -s "$WORK/.stdout" ] && fail "standard output is not empty: $(cat "$WORK/.stdout")"
stop_game

# Load it: the money as saved, both stakes dropped.
start_game
wait_for "Press any key to continue..." 30
keys a 2
wait_for "IF account=x then EXIT"
type_text "nosuch"
keys Enter
sleep 0.3
expect_eq "$(row 1 | sed 's/ *$//')" "Input account:" "prompt again after an unknown name"
type_text "wine"
keys Enter
wait_for "8: ADD THE BET"
expect_eq "$(line_field 1 wine 1) $(line_field 1 wine 2)" "980 0" "loaded player's line"
expect_eq "$(($(line_field 13 computer 1) + $(line_field 13 computer 2)))" "$computer_money" \
    "loaded computer's money plus its new stake"
keys x
expect_eq "$(wait_exit)" "0" "exit status"
stop_game
expect_none_running 10
echo "windows match: passed"
