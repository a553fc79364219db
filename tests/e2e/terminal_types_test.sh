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
# wait_hand ROW WORDS WHAT: waits for the hand's row to hold WORDS words;
# false when the hand is settled first.
wait_hand() {
    local i
    for i in $(seq 1 100); do
        screen | grep -qF "Press any key to continue..." && return 1
        [ "$(row "$1" | wc -w)" = "$2" ] && return 0
        sleep 0.05
    done
    fail "$3: row $1 is '$(row "$1")'"
}
# wait_either TEXT1 TEXT2 SECONDS: prints 1 or 2 for the text that shows
# first, or nothing when neither shows in time.
wait_either() {
    local i
    for i in $(seq 1 $(($3 * 20))); do
        if screen | grep -qF -- "$1"; then echo 1; return 0; fi
        if screen | grep -qF -- "$2"; then echo 2; return 0; fi
        sleep 0.05
    done
}
# screen_of "COLUMN ROW TEXT"...: 25 rows, blank but for these texts, given
# from left to right within a row, as the screen is read.
screen_of() {
    local rows=() piece column row text i
    for i in $(seq 0 24); do rows[i]=""; done
    for piece in "$@"; do
        read -r column row text <<<"$piece"
        rows[row - 1]="$(printf '%-*s' $((column - 1)) "${rows[row - 1]}")$text"
    done
    printf '%s\n' "${rows[@]}"
}
# The title as it is drawn, with the cursor behind its prompt.
TITLE="$(screen_of "35 1 TORVANE" "35 10 BUILD BY" "32 12 vedrin_3306_qx" \
    "25 25 Press any key to continue...") 52,24"
# The betting screen of the account "cells", the computer's money and stake
# (drawn at random) as '#', with the cursor behind the legend.
BETTING="$(screen_of "1 1 cells: 1000 BET: 0" "50 1 x: EXIT TO SYSTEM" "50 2 8: ADD THE BET" \
    "50 3 2: CUT DOWN THE BET" "1 13 computer: # BET: #") 68,2"
# The betting screen with the computer's money and stake as '#'.
betting_screen() { screen_rows | sed -E '13s/[0-9]+/#/g'; }
# wait_screen SCREEN WHAT: waits until the screen and the cursor are SCREEN,
# so that a screen is compared once drawn whole, however long that takes.
wait_screen() {
    local i
    for i in $(seq 1 200); do
        [ "$(betting_screen) $(cursor)" = "$1" ] && return 0
        sleep 0.05
    done
    expect_eq "$(betting_screen) $(cursor)" "$1" "$2"
}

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
    # The first card and the sum, then keypad 4 calls a second card and keypad
    # 2 stands. The computer takes a turn before every key and may settle the
    # hand first, going over 21: the keys left then are not sent, or the one
    # sent meanwhile is the key that closes the hand.
    if wait_hand 7 2 "the first card under $type"; then
        keys KP4
        if wait_hand 7 3 "keypad 4 under $type"; then
            keys KP2
            case "$(wait_either "Press any key to continue..." "8: ADD THE BET" 15)" in
                1) row 7 | grep -qE "WIN|FAIL|DEUCE" || fail "keypad 2 did not stand under $type" ;;
                2) ;;
                *) fail "keypad 2 under $type: the hand never closed" ;;
            esac
        fi
    fi
    if screen | grep -qF "Press any key to continue..."; then keys KPEnter; fi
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
# each terminal type.
for type in xterm-256color tmux-256color screen linux vt100 vt220; do
    start_with TERM=$type
    wait_screen "$TITLE" "the title under $type"
    keys a 1
    wait_for "Input account:"
    type_text "cells"
    keys Enter
    wait_screen "$BETTING" "the betting screen under $type"
    row 13 | grep -qE "^computer: [0-9]+ BET: [0-9]+ *$" || fail "the computer's line under $type: $(row 13)"
    last="$(screen_rows)"
    keys x
    expect_eq "$(wait_exit)" "0" "exit status under $type"
    # The last screen stays, cell for cell: as the copy in the normal
    # screen, or at the foot of a terminal without a screen of its own.
    expect_eq "$(screen_rows | sed '/./,$!d')" "$last" "the screen after the end under $type"
    stop_game
done

# LINES and COLUMNS exported: the game is shown as in any 80x25 terminal.
start_with LINES=20 COLUMNS=70 TERM=xterm-256color
wait_screen "$TITLE" "the title with LINES=20 COLUMNS=70"
keys x
wait_for "1: NEW GAME"
keys x
expect_eq "$(wait_exit)" "0" "exit status with LINES=20 COLUMNS=70"
stop_game

# NUL (Ctrl-Space) is a key of its own: it leaves the title; its second
# read, 3, does nothing at the menu.
start_with TERM=xterm-256color
wait_for "Press any key to continue..."
keys C-Space
wait_for "1: NEW GAME"
keys x
expect_eq "$(wait_exit)" "0" "exit status after NUL on the title"
stop_game

# One character, one key: in a UTF-8 terminal a character of two bytes is
# echoed in one cell and counts one toward the 8 of a name, and the account
# saves and loads again under its name.
export LC_ALL=C.UTF-8
name="éèàüñÿßø"
prompt="Input account: (length<=8)(account <> x)"
start_with TERM=xterm-256color
wait_for "Press any key to continue..."
keys a 1
wait_for "Input account:"
type_text "${name}é"
for i in $(seq 1 100); do [ "$(cursor)" = "49,0" ] && break; sleep 0.05; done
expect_eq "$(row 1) $(cursor)" "$prompt${name}é 49,0" "nine characters echoed"
keys Enter
for i in $(seq 1 100); do [ "$(row 1) $(cursor)" = "$prompt 40,0" ] && break; sleep 0.05; done
expect_eq "$(row 1) $(cursor)" "$prompt 40,0" "the prompt again after nine characters"
type_text "$name"
keys Enter
wait_for "8: ADD THE BET"
expect_eq "$(row 1)" "$name: 1000 BET: 0$(printf '%28s' '')x: EXIT TO SYSTEM" "the player's line of a name of 8 characters"
keys 8 4
wait_for "4: CALL CARD"
keys x
expect_eq "$(wait_exit)" "0" "exit status in the first hand"
expect_eq "$(find "$WORK" -maxdepth 1 -name '*.dat' | wc -l)" "1" "account files"
stop_game
start_with TERM=xterm-256color
wait_for "Press any key to continue..."
keys a 2
wait_for "Input account:"
type_text "$name"
keys Enter
wait_for "$name: 990 BET: 0"
keys x
expect_eq "$(wait_exit)" "0" "exit status after the load"
stop_game

# In the C locale every byte is a key: é typed in a UTF-8 terminal is two,
# each shown as a question mark and each counted toward the 8 of a name.
export LC_ALL=C
start_with TERM=xterm-256color
wait_for "Press any key to continue..."
keys a 1
wait_for "Input account:"
type_text "éabcdefg"
for i in $(seq 1 100); do [ "$(cursor)" = "49,0" ] && break; sleep 0.05; done
expect_eq "$(row 1) $(cursor)" "$prompt??abcdefg 49,0" "é as two keys, and seven letters"
keys Enter
for i in $(seq 1 100); do [ "$(row 1) $(cursor)" = "$prompt 40,0" ] && break; sleep 0.05; done
expect_eq "$(row 1) $(cursor)" "$prompt 40,0" "the prompt again after é and seven letters"
type_text "éabcdef"
keys Enter
wait_for "8: ADD THE BET"
expect_eq "$(row 1)" "??abcdef: 1000 BET: 0$(printf '%28s' '')x: EXIT TO SYSTEM" "the player's line of é and six letters"
keys x
expect_eq "$(wait_exit)" "0" "exit status at the betting"
stop_game
expect_none_running
echo "terminal_types: passed"
