#!/usr/bin/env bash
# The Windows program under Wine: Ctrl-C ends it at once with the status of
# Windows console programs, the console given back and nothing saved; the
# run-time stop on a 3-byte account file writes its report to standard output.
source "$(dirname "$0")/lib.sh"

# Ctrl-C while betting, with a stake raised: nothing saved.
start_game
wait_for "Press any key to continue..." 30
keys a 1
wait_for "Input account: (length<=8)(account <> x)"
type_text "cc"
keys Enter
wait_for "8: ADD THE BET"
keys 8
wait_for "cc: 990 BET: 10"
keys C-c
expect_eq "$(wait_exit 10)" "$CONTROL_C_STATUS" "exit status after Ctrl-C"
expect_terminal_restored
[ -e "$WORK/cc.dat" ] && fail "Ctrl-C while betting saved the account"
expect_eq "$(row 1 | sed 's/ *$//')" "$(printf '%-49s%s' "cc: 990 BET: 10" "x: EXIT TO SYSTEM")" \
    "the betting screen after Ctrl-C"
stop_game

# Ctrl-C during the pause of the computer's turn ends it too.
start_game
wait_for "Press any key to continue..." 30
keys a 1
wait_for "Input account: (length<=8)(account <> x)"
type_text "cc"
keys Enter 8 4
wait_for "4: CALL CARD"
keys 2 C-c
expect_eq "$(wait_exit 10)" "$CONTROL_C_STATUS" "exit status after Ctrl-C in the hand"
expect_eq "$(stat -c %s "$WORK/cc.dat")" "8" "the save at the start of the hand"
stop_game

# The run-time stop: a 3-byte account file fails at its second value.
printf '\x01\x02\x03' > "$WORK/short.dat"
start_game
wait_for "Press any key to continue..." 30
keys a 2
wait_for "IF account=x then EXIT"
type_text "short"
keys Enter
expect_eq "$(wait_exit 10)" "217" "exit status after the run-time stop"
expect_terminal_restored
stdout_line 1 | grep -qxE 'An unhandled exception occurred at 0x[0-9A-F]{8} :' ||
    fail "first line of the report: $(stdout_line 1)"
expect_eq "$(stdout_line 2)" "Read past end of file" "message of the report"
# Its lines name the routines on the stack, innermost first: the failure's
# own place in LOADGAME, then its callers.
address="$(stdout_line 1 | sed -E 's/.* at 0x([0-9A-F]{8}) :/\1/')"
expect_eq "$(stdout_line 3)" "  \$$address  LOADGAME()" "the report's first frame"
tr -d '\r' < "$WORK/.stdout" | grep -qxE '  \$[0-9A-F]{8}  RUN_PROGRAM\(\)' ||
    fail "the report does not name RUN_PROGRAM(): $(cat "$WORK/.stdout")"
expect_eq "$(tail -n 1 "$WORK/.stdout" | tr -d '\r')" "" "the report's last line"
stop_game
expect_none_running 10
echo "windows interrupt and stop: passed"
