#!/usr/bin/env bash
# Runs the README's two first commands exactly as it prints them, each in a
# fresh clone of this repository's commit: the one that installs, builds and
# starts the game, in a tmux of its own at 80x25, until the title shows,
# then a key to the menu and x there, which must end the game with status 0;
# then the one that installs, builds and passes every test. The clones hold
# the last commit: changes not committed are not in them.
#   readme-commands.sh FOLDER   (the clones go to FOLDER/play and FOLDER/test)
set -euo pipefail
cd "$(dirname "$0")/.."
folder="$(mkdir -p "$1" && cd "$1" && pwd)"

# The first two indented lines of the README, before its first paragraph.
mapfile -t commands < <(awk '/^TORVANE is / { exit } /^    [^ ]/ { sub(/^    /, ""); print }' README.md)
[ ${#commands[@]} -eq 2 ] || { echo "README.md does not begin with two commands: ${commands[*]}"; exit 1; }
play="${commands[0]}" test="${commands[1]}"
case "$play" in *./build/torvane) ;; *) echo "the README's first command does not start the game: $play"; exit 1 ;; esac
case "$test" in *ctest*) ;; *) echo "the README's second command runs no tests: $test"; exit 1 ;; esac

# clone NAME: a fresh clone of this commit in FOLDER/NAME.
clone() {
    rm -rf "${folder:?}/$1"
    git clone --quiet --no-hardlinks . "$folder/$1"
    git -C "$folder/$1" checkout --quiet --detach "$(git rev-parse HEAD)"
}

echo "-- $play"
clone play
socket="$folder/tmux-play"
tm() { tmux -S "$socket" -f /dev/null "$@"; }
trap 'tm kill-server >/dev/null 2>&1 || true' EXIT
rm -f "$folder/play.status" "$folder/play.log"
printf 'cd %q\n%s\necho $? > %q\n' "$folder/play" "$play" "$folder/play.status" >"$folder/play.sh"
tm new-session -d -s play -x 80 -y 25 "bash $(printf %q "$folder/play.sh") 2>&1 | tee $(printf %q "$folder/play.log")"
# The packages are in place already in CI; the build takes most of the wait.
title=""
for _ in $(seq 1 1200); do
    screen="$(tm capture-pane -p -t play 2>/dev/null || true)"
    if grep -q 'Press any key to continue' <<<"$screen"; then
        title=yes
        break
    fi
    [ -e "$folder/play.status" ] && break
    sleep 0.5
done
if [ -z "$title" ]; then
    echo "the game's title did not show; the command's output:"
    tail -n 40 "$folder/play.log" 2>/dev/null || true
    exit 1
fi
tm send-keys -t play a
sleep 0.5
tm send-keys -t play x
for _ in $(seq 1 100); do
    [ -s "$folder/play.status" ] && break
    sleep 0.1
done
status="$(cat "$folder/play.status" 2>/dev/null || echo none)"
[ "$status" = 0 ] || { echo "the game did not end with status 0 after a key and x, but with: $status"; exit 1; }
tm kill-server >/dev/null 2>&1 || true
echo "-- the title showed, a key and x ended the game with status 0"

echo "-- $test"
clone test
(cd "$folder/test" && bash -c "$test")
