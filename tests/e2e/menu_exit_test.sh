#!/usr/bin/env bash
# Title, menu, "x": exit status 0, the terminal restored, the last screen left visible.
source "$(dirname "$0")/lib.sh"

start_game
wait_for "Press any key to continue..."
expect_eq "$(row 1)" "$(printf '%34s%s' '' TORVANE)" "title row 1"
expect_eq "$(row 12)" "$(printf '%31s%s' '' vedrin_3306_qx)" "title row 12"
expect_eq "$(tm display-message -p -t game '#{cursor_x},#{cursor_y}')" "52,24" "title cursor"
keys x
wait_for "1: NEW GAME"
expect_eq "$(screen_rows | head -4)" "$(printf '1: NEW GAME\n2: LOAD GAME\nx: EXIT\n')" "menu"
expect_eq "$(tm display-message -p -t game '#{cursor_x},#{cursor_y}')" "0,3" "menu cursor"
keys X q 8
sleep 0.2
[ -e "$WORK/.status" ] && fail "an unlisted key ended the program"
keys x
expect_eq "$(wait_exit)" "0" "exit status"
expect_terminal_restored
screen | grep -qF "x: EXIT" || fail "the last screen is not visible after the end"
echo "menu_exit: passed"
