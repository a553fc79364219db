#!/usr/bin/env bash
# Without a usable terminal the game says why in one line and ends with status 1.
# A terminal it cannot be shown on is refused the same way.
source "$(dirname "$0")/lib.sh"

# No controlling terminal at all.
set +e
err="$(cd "$WORK" && setsid -w "$BIN" < /dev/null 2>&1 > "$WORK/out")"
status=$?
set -e
expect_eq "$status" "1" "exit status without a terminal"
expect_eq "$(printf '%s\n' "$err" | wc -l)" "1" "lines of the error"
case "$err" in "torvane: no terminal: /dev/tty: "*) ;; *) fail "unexpected error: $err" ;; esac
expect_eq "$(cat "$WORK/out")" "" "standard output without a terminal"

# No /dev/tty at all, as in a container or a chroot without /dev: as root, in
# a mount namespace of its own with an empty /dev. Nothing of that name is
# made there.
if [ "$(id -u)" = 0 ] && unshare -m true 2> /dev/null; then
    set +e
    unshare -m sh -c 'mount -t tmpfs torvane-dev /dev || exit 99
        cd "$1" && : > "$1/none" && "$2" < "$1/none" > "$1/out.2" 2> "$1/err"; echo $? > "$1/status"
        ls -A /dev > "$1/dev"' sh "$WORK" "$BIN" < /dev/null
    set -e
    expect_eq "$(cat "$WORK/status")" "1" "exit status without /dev/tty"
    expect_eq "$(cat "$WORK/err")" "torvane: no terminal: /dev/tty: No such file or directory" \
        "the error without /dev/tty"
    expect_eq "$(cat "$WORK/dev")" "" "what /dev holds after the run"
else
    echo "no_terminal: the run without /dev/tty needs root and mount namespaces; not run here"
fi

# A terminal whose type is not set or not known.
for setting in "-u TERM" "TERM=no-such-terminal"; do
    new_server
    tm new-session -d -s game -x 80 -y 25 -c "$WORK" \
        "env $setting '$BIN' 2> .stderr; echo \$? > .status; exec sleep 600"
    for i in $(seq 1 100); do [ -s "$WORK/.status" ] && break; sleep 0.05; done
    expect_eq "$(cat "$WORK/.status")" "1" "exit status with $setting"
    expect_eq "$(wc -l < "$WORK/.stderr")" "1" "lines of the error with $setting"
    grep -q "^torvane: " "$WORK/.stderr" || fail "unexpected error with $setting: $(cat "$WORK/.stderr")"
    rm -f "$WORK/.status"
    stop_game
done

# A terminal that cannot place the cursor: refused before a byte is sent to it.
python3 "$(dirname "$0")/pty_driver.py" refused "$BIN" dumb || fail "TERM=dumb was not refused"
echo "no_terminal: passed"
