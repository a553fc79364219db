#!/usr/bin/env bash
# The package on a real system: dpkg -i where torvane was never installed,
# the game found as `torvane` on an ordinary user's PATH through /usr/games,
# and dpkg -r leaving no file of it behind. It needs root, and a machine
# without torvane: otherwise it is skipped, saying why.
# Arguments: the build folder, the project's version.
source "$(dirname "$0")/lib.sh"
BUILD="$1"
VERSION="$2"
# Before the tools: runuser lies in /usr/sbin, on root's PATH alone.
[ "$(id -u)" = 0 ] || skip "dpkg -i and dpkg -r need root; run this test as root to check them"
need runuser util-linux
need setsid util-linux
# Two runs of this test at once (two build folders) would install over each
# other: the second waits for the first. The lock is on dpkg's own folder,
# which every run on the machine shares, so no file is made for it (dpkg's
# own locks are fcntl locks on files in it, which this does not touch).
need flock util-linux
exec 9</var/lib/dpkg
flock -w 600 9 || fail "another run of this test held its lock for 10 minutes"
state="$(dpkg-query -W -f='${db:Status-Status}' torvane 2>/dev/null || true)"
[ -z "$state" ] || [ "$state" = not-installed ] ||
    skip "torvane is already known to dpkg here (state: $state); this test installs it only on a machine without it"

build_deb "$BUILD" "$VERSION"
# Every path of the package, and which of them exist before the install.
dpkg-deb -c "$DEB" | awk '{print substr($6, 2)}' | sed 's|/$||' | grep -v '^$' >"$WORK/paths"
while read -r path; do
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        echo "$path" >>"$WORK/existing-folders"
    elif [ -e "$path" ] || [ -L "$path" ]; then
        skip "$path already exists here; this test installs torvane only on a machine without it"
    fi
done <"$WORK/paths"
touch "$WORK/existing-folders"

# dpkg takes one lock for the whole machine: wait while another install holds it.
dpkg_run() {
    local tries=0
    until dpkg "$@" >"$WORK/dpkg.log" 2>&1; do
        grep -q 'lock' "$WORK/dpkg.log" && [ $((tries += 1)) -lt 60 ] || return 1
        sleep 1
    done
}
# A failing check must not leave the package installed.
trap 'dpkg_run -r torvane || true; rm -rf "$WORK"' EXIT

dpkg_run -i "$DEB" || fail "dpkg -i failed:
$(cat "$WORK/dpkg.log")"
expect_eq "$(dpkg-query -W -f='${db:Status-Abbrev}${Version}' torvane)" "ii $VERSION" "the package's state"

# An ordinary user's login PATH (from /etc/login.defs and the profile) finds
# the game in /usr/games, and it runs: without a terminal it says so.
user_sh() { runuser -u nobody -- env -i HOME=/ sh -lc "$1" 2>"$WORK/user.err" </dev/null; }
found="$(user_sh 'command -v torvane')" || fail "torvane is not on the PATH of user nobody: $(user_sh 'echo "$PATH"')"
expect_eq "$found" "/usr/games/torvane" "the torvane found on the PATH of user nobody"
status=0
user_sh 'setsid -w torvane' >/dev/null || status=$?
expect_eq "$status" "1" "exit status of the installed game run by user nobody without a terminal"
grep -q '^torvane: no terminal' "$WORK/user.err" || fail "no terminal error: $(cat "$WORK/user.err")"

dpkg_run -r torvane || fail "dpkg -r failed:
$(cat "$WORK/dpkg.log")"
trap 'rm -rf "$WORK"' EXIT
state="$(dpkg-query -W -f='${db:Status-Status}' torvane 2>/dev/null || true)"
[ -z "$state" ] || [ "$state" = not-installed ] || fail "after dpkg -r the package is still $state"
left=""
while read -r path; do
    grep -qxF "$path" "$WORK/existing-folders" && continue
    if [ -e "$path" ] || [ -L "$path" ]; then left+="$path"$'\n'; fi
done <"$WORK/paths"
[ -z "$left" ] || fail "dpkg -r left behind:
$left"
ls /var/lib/dpkg/info/torvane.* >/dev/null 2>&1 && fail "dpkg -r left its records: $(ls /var/lib/dpkg/info/torvane.*)"
echo "dpkg: passed"
