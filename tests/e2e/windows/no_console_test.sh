#!/usr/bin/env bash
# The Windows program under Wine with no console (no terminal for Wine's
# console to take): a one-line error on standard error, exit status 1,
# nothing on standard output, and no hang.
source "$(dirname "$0")/lib.sh"

set +e
(cd "$WORK" && env -u DISPLAY timeout 30 "$WINE" "$BIN" < /dev/null > .stdout 2> .stderr)
status=$?
set -e
expect_eq "$status" "1" "exit status without a console"
expect_eq "$(tr -d '\r' < "$WORK/.stderr")" "torvane: no console: this program runs in a console window" \
    "the error"
[ -s "$WORK/.stdout" ] && fail "standard output is not empty: $(cat "$WORK/.stdout")"
echo "windows no console: passed"
