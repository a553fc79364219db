#!/usr/bin/env bash
# The Windows program in a console window of its own, as Explorer or a
# shortcut opens one: Wine's windowed console on a virtual X server of this
# test's own, in a Wine prefix of its own. At the end the window stays open,
# without anything new drawn, until a key is pressed (the release of the key
# that ended the game is none); then the game ends with status 0. (In a
# Unix terminal, as the other tests run it, Wine shows no console window and
# the game ends at once.)
if [ -z "${TORVANE_OWN_X:-}" ]; then
    exec env TORVANE_OWN_X=1 xvfb-run -a bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
: "${WINE_LOADER:?WINE_LOADER must name the Wine loader}"

# The prefix lies in the build folder, and Wine's menu builder stays off, so
# that nothing is written into the home folder.
: "${TORVANE_WINE_TESTS:?TORVANE_WINE_TESTS must name the build folder for Wine prefixes}"
mkdir -p "$TORVANE_WINE_TESTS"
WINEPREFIX="$(mktemp -d "$TORVANE_WINE_TESTS/own-window.XXXXXX")"
# Wine's server makes the folder of its socket under TMPDIR and leaves it:
# inside the prefix, it goes with it.
TMPDIR="$WINEPREFIX/.tmp"
mkdir -p "$TMPDIR"
export WINEPREFIX TMPDIR WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
"$WINE_LOADER" wineboot --init > /dev/null 2>&1 || fail "the Wine prefix could not be made"
# The prefix's server ends by itself once its last program has; the test
# waits for that before its folders go.
trap '"$(dirname "$WINE_LOADER")/wineserver" -w; rm -rf "$WINEPREFIX"; cleanup' EXIT

cd "$WORK"
"$WINE_LOADER" wineconsole "$BIN" > /dev/null 2>&1 &
console=$!
window=""
for i in $(seq 1 300); do
    window="$(xdotool search --name 'torvane\.exe' 2>/dev/null | head -n 1)" && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no console window came"
sleep 1
# A key to the window; the last one may find it closing.
key() { xdotool key --window "$window" "$@" 2> /dev/null || true; }
alive() { kill -0 "$console" 2> /dev/null; }
window_shown() { xdotool getwindowname "$window" > /dev/null 2>&1; }

# Title, menu, a new account, a bet, the hand begun: its save is the sign
# that the keys reach the game; then "x" ends it.
key a; sleep 0.5
key 1; sleep 0.5
xdotool type --window "$window" own 2> /dev/null
key Return; sleep 0.5
key 8 4
for i in $(seq 1 50); do [ -s "$WORK/own.dat" ] && break; sleep 0.1; done
[ -s "$WORK/own.dat" ] || fail "the keys did not reach the game"
# "x" held down ends the game; its release, a while later, is no key press:
# the window stays until the next key.
xdotool keydown --window "$window" x 2> /dev/null
sleep 3
alive || fail "the game ended with its window at once"
window_shown || fail "the console window closed before a key was pressed"
xdotool keyup --window "$window" x 2> /dev/null
sleep 2
alive || fail "the game's window closed on the release of the key that ended it"
window_shown || fail "the console window closed on the release of the key that ended the game"
key k
for i in $(seq 1 100); do alive || break; sleep 0.1; done
alive && fail "the game did not end on a key after its end"
set +e
wait "$console"
status=$?
set -e
expect_eq "$status" "0" "exit status"
echo "windows own window: passed"
