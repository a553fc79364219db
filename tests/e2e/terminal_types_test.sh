#!/usr/bin/env bash
# Terminals as they are: the numeric keypad types its labels (keypad 8, 2
# and 4 bet and play, digits and Enter at the name prompt), control
# sequences leave the title and never type a character, the title and the
# betting screen are the same cell for cell under the common terminal types,
# and LINES and COLUMNS in the environment do not change the terminal's size.
source "$(dirname "$0")/lib.sh"

# start_with SETTING...: starts torvane in a tmux server of its own under
# `env SETTING...`; its exit status goes to $WORK/.status when it ends.
start_with() {
    rm -f "$WORK/.status" "$WORK/.stty-after"
    new_server
    tm new-session -d -s game -x 80 -y 25 -c "$WORK" \
        "env $* $(game_command) > .stdout; echo \$? > .status; touch .stty-after; exec sleep 600"
    tm set-option -t game status off >/dev/null
    wait_for_pid
}
# bytes HEX...: types these bytes, one right after another, as a terminal sends a key.
bytes() { tm send-keys -t game -l "$(printf "$(printf '\\x%s' "$@")")"; }
cursor() { tm display-message -p -t game '#{cursor_x},#{cursor_y}'; }
# wait_words ROW N WHAT: waits until row ROW holds N words.
wait_words() {
    local i
    for i in $(seq 1 100); do
        [ "$(row "$1" | wc -w)" = "$2" ] && return 0
        sleep 0.05
    done
    fail "$3: row $1 is '$(row "$1")'"
}
# settled: waits until the screen and the cursor stay the same for 0.1 s, so
# that a screen is compared whole and not while the game is still drawing it.
settled() {
    local before="" now i
    for i in $(seq 1 50); do
        now="$(screen_rows) $(cursor)"
        [ "$now" = "$before" ] && return 0
        before="$now"
        sleep 0.1
    done
    fail "the screen never settled"
}
# The betting screen with the computer's money and stake (drawn at random) as '#'.
betting_screen() { screen_rows | sed -E '13s/[0-9]+/#/g'; }

# The keypad in the mode the game sets, under tmux-256color, whose terminal
# description names none of the keypad's keys; xterm-256color, which names
# its corners and centre; and vt100, whose KEY_A1 is the key labelled 1.
for type in tmux-256color xterm-256color vt100; do
    start_with TERM=$type
    wait_for "Press any key to continue..."
    keys KP5
    wait_for "1: NEW GAME"
    keys KP1
    wait_for "Input account:"
    keys KP0 KP1 KP2 KP3 KP4 KP5 KP6 KP7 KP8 KP9 KP/ KP* KP- KP+ KP.
    wait_for ")0123456789/*-+."
    keys BSpace BSpace BSpace BSpace BSpace BSpace BSpace
    wait_for ")01234567"
    keys KPEnter
    wait_for "8: ADD THE BET"
    expect_eq "$(row 1 | cut -c1-21)" "01234567: 1000 BET: 0" "the player's line under $type"
    keys KP8 KP8 KP8 KP2
    wait_for "01234567: 980 BET: 20"
    keys KP4
    wait_for "4: CALL CARD"
    # The first card and the sum, then keypad 4 calls a second card.
    wait_words 7 2 "the first card under $type"
    keys KP4
    wait_words 7 3 "keypad 4 under $type"
    keys KP2
    wait_for "Press any key to continue..." 15
    row 7 | grep -qE "   END   (WIN|FAIL|DEUCE)" || fail "keypad 2 did not stand under $type"
    keys KPEnter
    wait_for "8: ADD THE BET"
    keys x
    expect_eq "$(wait_exit)" "0" "exit status under $type"
    stop_game
    rm -f "$WORK/01234567.dat"
done

# Cursor keys in normal cursor mode, a modified key and the Linux console's
# F1 each leave the title; no sequence types a character at the name prompt.
for key in "1b 5b 41" "1b 5b 31 3b 35 41" "1b 5b 5b 41"; do
    start_with TERM=tmux-256color
    wait_for "Press any key to continue..."
    bytes $key
    wait_for "1: NEW GAME"
    keys x
    expect_eq "$(wait_exit)" "0" "exit status after ESC ${key#1b }"
    stop_game
done
start_with TERM=tmux-256color
wait_for "Press any key to continue..."
keys a 1
wait_for "Input account:"
for key in "1b 5b 5b 41" "1b 5b 41" "1b 4f 50" "1b 5b 31 31 7e" "1b 5b 31 3b 32 50" \
    "1b 5b 33 3b 35 7e" "1b 5b 32 30 30 7e" "1b 5b 5a" "1b 4f 48" "1b 5b 37 7e"; do
    bytes $key
done
type_text "ok"
wait_for "x)ok"
expect_eq "$(row 1 | sed 's/ *$//')" "Input account: (length<=8)(account <> x)ok" "the prompt after the sequences"
stop_game

# The title and the betting screen, cell for cell and with the cursor, under
# each terminal type, against those under the first.
for type in xterm-256color tmux-256color screen linux vt100 vt220; do
    start_with TERM=$type
    wait_for "Press any key to continue..."
    settled
    title="$(screen_rows) $(cursor)"
    keys a 1
    wait_for "Input account:"
    type_text "cells"
    keys Enter
    wait_for "8: ADD THE BET"
    settled
    row 13 | grep -qE "^computer: [0-9]+ BET: [0-9]+ *$" || fail "the computer's line under $type: $(row 13)"
    betting="$(betting_screen) $(cursor)"
    if [ -z "${first_title:-}" ]; then
        first_title="$title" first_betting="$betting" first_type="$type"
    else
        expect_eq "$title" "$first_title" "the title under $type and $first_type"
        expect_eq "$betting" "$first_betting" "the betting screen under $type and $first_type"
    fi
    keys x
    expect_eq "$(wait_exit)" "0" "exit status under $type"
    stop_game
done

# LINES and COLUMNS exported: the game is shown as in any 80x25 terminal.
start_with LINES=20 COLUMNS=70 TERM=xterm-256color
wait_for "Press any key to continue..."
expect_eq "$(screen_rows) $(cursor)" "$first_title" "the title with LINES=20 COLUMNS=70"
keys x
wait_for "1: NEW GAME"
keys x
expect_eq "$(wait_exit)" "0" "exit status with LINES=20 COLUMNS=70"
stop_game
expect_none_running
echo "terminal_types: passed"
