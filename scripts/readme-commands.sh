#!/usr/bin/env bash
# Runs the README's two first commands exactly as it prints them, each in a
# fresh clone of this repository's commit: the one that installs, builds and
# starts the game, in a tmux of its own at 80x25, until the title shows,
# then a key to the menu and x there, which must end the game with status 0;
# then the one that installs, builds and passes every test. The clones hold
# the last commit: changes not committed are not in them. Each command's
# time is printed, and after the tests those that skipped, with their reason.
#   readme-commands.sh [--root ROOT [--user NAME]] FOLDER [STEP...]
# The clones go to FOLDER/play and FOLDER/test. The steps are play, test
# (the default: both) and again, which runs the test command's ctest once
# more in the test clone. With --root, FOLDER is a folder inside the system
# root ROOT and the commands run there through chroot, as root or as user
# NAME of that root, with a clean environment (TERM, HOME and PATH alone);
# tmux runs here, with the chroot as its pane's command.
set -euo pipefail
cd "$(dirname "$0")/.."

root="" user=""
while [ $# -gt 0 ]; do
    case "$1" in
        --root) root="$(cd "$2" && pwd)"; shift 2 ;;
        --user) user="$2"; shift 2 ;;
        *) break ;;
    esac
done
[ $# -ge 1 ] || { echo "usage: readme-commands.sh [--root ROOT [--user NAME]] FOLDER [play|test|again]..." >&2; exit 2; }
if [ -n "$root" ]; then
    case "$1" in /*) ;; *) echo "with --root, FOLDER is a path inside the root: $1" >&2; exit 2 ;; esac
    inside="$1"
    mkdir -p "$root$inside"
else
    inside="$(mkdir -p "$1" && cd "$1" && pwd)"
fi
folder="$root$inside"
shift
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(play test)

# The first two indented lines of the README, before its first paragraph.
mapfile -t commands < <(awk '/^TORVANE is / { exit } /^    [^ ]/ { sub(/^    /, ""); print }' README.md)
[ ${#commands[@]} -eq 2 ] || { echo "README.md does not begin with two commands: ${commands[*]}"; exit 1; }
play="${commands[0]}" test="${commands[1]}"
case "$play" in *./build/torvane) ;; *) echo "the README's first command does not start the game: $play"; exit 1 ;; esac
case "$test" in *'&& ctest '*) ;; *) echo "the README's second command does not end in ctest: $test"; exit 1 ;; esac
# The test command's last part, its ctest, and the build folder it reads.
ctest_command="ctest ${test##*&& ctest }"
build_dir="$(sed -n -E 's/.*--test-dir ([^ ]+).*/\1/p' <<<"$ctest_command")"
[ -n "$build_dir" ] || build_dir=.

# The commands run their scripts as "${clean[@]}" env TERM=... bash SCRIPT:
# here in this environment, or in the root with a clean one.
clean=()
if [ -n "$root" ]; then
    name="${user:-root}"
    entry="$(awk -F: -v n="$name" '$1 == n { print $3 ":" $4 ":" $6 }' "$root/etc/passwd")"
    [ -n "$entry" ] || { echo "no user $name in $root/etc/passwd" >&2; exit 1; }
    IFS=: read -r uid gid home <<<"$entry"
    if [ "$uid" = 0 ]; then
        path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    else
        path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
    fi
    clean=(chroot --userspec="$uid:$gid" --groups="$gid" "$root" env -i HOME="$home" PATH="$path")
fi
# owned PATH...: the files made for the commands belong to their user.
owned() { [ -z "$root" ] || chown -R "$uid:$gid" "$@"; }
[ -z "$root" ] || chown "$uid:$gid" "$folder"

# clone NAME: a fresh clone of this commit in FOLDER/NAME.
clone() {
    rm -rf "${folder:?}/$1"
    git clone --quiet --no-hardlinks . "$folder/$1"
    git -C "$folder/$1" checkout --quiet --detach "$(git rev-parse HEAD)"
    owned "$folder/$1"
}
# took START WHAT: prints how long WHAT took since START (seconds since 1970).
took() { echo "-- $2 took $(($(date +%s) - $1)) s"; }

play_step() {
    echo "-- $play"
    clone play
    local socket="$folder/tmux-play" started
    tm() { tmux -S "$socket" -f /dev/null "$@"; }
    trap 'tm kill-server >/dev/null 2>&1 || true' EXIT
    rm -f "$folder/play.status" "$folder/play.log"
    printf 'cd %q\n%s\necho $? > %q\n' "$inside/play" "$play" "$inside/play.status" >"$folder/play.sh"
    owned "$folder/play.sh"
    started="$(date +%s)"
    # The game's TERM is the pane's, which tmux sets.
    local command=""
    [ ${#clean[@]} -eq 0 ] || command="$(printf '%q ' "${clean[@]}")"
    command+="env TERM=\"\$TERM\" bash $(printf %q "$inside/play.sh") 2>&1 | tee $(printf %q "$folder/play.log")"
    tm new-session -d -s play -x 80 -y 25 "$command"
    # The packages are in place already in CI; the build takes most of the wait.
    local title="" screen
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
    took "$started" "the play command, until the title showed,"
    tm send-keys -t play a
    sleep 0.5
    tm send-keys -t play x
    for _ in $(seq 1 100); do
        [ -s "$folder/play.status" ] && break
        sleep 0.1
    done
    local status
    status="$(cat "$folder/play.status" 2>/dev/null || echo none)"
    [ "$status" = 0 ] || { echo "the game did not end with status 0 after a key and x, but with: $status"; exit 1; }
    tm kill-server >/dev/null 2>&1 || true
    trap - EXIT
    echo "-- the title showed, a key and x ended the game with status 0"
}

# tests COMMAND WHAT: runs COMMAND in the test clone, which must end with
# status 0 and ctest's count of no test failed; then lists the tests that
# skipped, each with its reason: the line after GoogleTest's "FILE:LINE:
# Skipped", or else the last line of the test's output.
tests() {
    local started log="$folder/$2.log"
    printf 'cd %q\n%s\n' "$inside/test" "$1" >"$folder/$2.sh"
    owned "$folder/$2.sh"
    started="$(date +%s)"
    local status=0
    # Bounded, far beyond its usual minutes, so that a download that stalls
    # ends the run rather than waiting for ever.
    timeout 2400 "${clean[@]}" env TERM="${TERM:-xterm-256color}" bash "$inside/$2.sh" 2>&1 | tee "$log" ||
        status=$?
    [ "$status" != 124 ] || { echo "$2: the command took more than 40 minutes"; exit 1; }
    [ "$status" = 0 ] || { echo "$2: the command failed with status $status"; exit 1; }
    grep -q -E '^100% tests passed, 0 tests failed out of [1-9]' "$log" ||
        { echo "$2: ctest did not report every test passed"; exit 1; }
    took "$started" "$2"
    awk '/^The following tests did not run:/ { on = 1; next } on && /^\t/ { print $3 } on && !/^\t/ { on = 0 }' \
        "$log" >"$folder/$2.skipped"
    local name reason
    while read -r name; do
        reason="$(awk -v t="$name" '
            index($0, "\"" t "\" start time:") == 1 { on = 1; last = ""; why = ""; next }
            on && /^<end of output>$/ { print (why != "" ? why : last); exit }
            on && skipped { why = $0; skipped = 0 }
            on && /: Skipped$/ { skipped = 1 }
            on && NF && !/^-+$/ && !/^Output:$/ { last = $0 }' \
            "$folder/test/$build_dir/Testing/Temporary/LastTest.log")"
        echo "-- skipped: $name: ${reason:-(no output)}"
    done <"$folder/$2.skipped"
}

for step in "${steps[@]}"; do
    case "$step" in
        play) play_step ;;
        test)
            echo "-- $test"
            clone test
            tests "$test" test
            ;;
        again)
            echo "-- once more: $ctest_command"
            tests "$ctest_command" again
            ;;
        *) echo "unknown step: $step" >&2; exit 2 ;;
    esac
done
