#!/usr/bin/env bash
# cpack -G DEB builds torvane_VERSION_ARCH.deb holding the game under
# usr/games and its compressed manual page, with the package's name, version,
# architecture, section, its terminal library found by dpkg-shlibdeps, and a
# description.
# Arguments: the build folder, the source folder, the project's version.
source "$(dirname "$0")/lib.sh"
BUILD="$1"
SOURCE="$2"
VERSION="$3"
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
need file file
need setsid util-linux

ARCH="$(dpkg --print-architecture)"
cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$WORK/out" >"$WORK/cpack.log" 2>&1 ||
    fail "cpack failed:
$(cat "$WORK/cpack.log")"
expect_eq "$(cd "$WORK/out" && ls -- *.deb)" "torvane_${VERSION}_${ARCH}.deb" "the package file"
DEB="$WORK/out/torvane_${VERSION}_${ARCH}.deb"

# Contents: path, mode and owner of every entry, and nothing more.
contents="$(dpkg-deb -c "$DEB" | awk '{print $1, $2, $6}')"
expect_eq "$contents" "$(cat <<'LIST'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/games/
-rwxr-xr-x root/root ./usr/games/torvane
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man6/
-rw-r--r-- root/root ./usr/share/man/man6/torvane.6.gz
LIST
)" "dpkg-deb -c"

# Metadata.
field() { dpkg-deb -f "$DEB" "$1"; }
expect_eq "$(field Package)" "torvane" "Package"
expect_eq "$(field Version)" "$VERSION" "Version"
expect_eq "$(field Architecture)" "$ARCH" "Architecture"
expect_eq "$(field Section)" "games" "Section"
depends="$(field Depends)"
grep -Eq '(^|, )libc6( |,|$)' <<<"$depends" || fail "Depends does not name libc6: $depends"
grep -Eq '(^|, )lib(ncurses|tinfo)[0-9]' <<<"$depends" ||
    fail "Depends names no ncurses runtime library: $depends"
description="$(field Description)"
summary="$(head -n 1 <<<"$description")"
[ -n "$summary" ] || fail "Description has no summary line"
long="$(tail -n +2 <<<"$description")"
[ "$(wc -w <<<"$long")" -ge 20 ] || fail "Description has no paragraph under its summary: $description"
grep -q '^ \.$' <<<"$long" && fail "Description has more than one paragraph: $description"
awk 'length > 80 { exit 1 }' <<<"$long" || fail "Description has lines over 80 columns"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
dpkg-deb -I "$DEB" >/dev/null || fail "dpkg-deb -I cannot read the control data"

# What the package installs works: the page is the source page, the game runs
# and, with no terminal, says so and ends with status 1.
dpkg-deb -x "$DEB" "$WORK/root"
zcat "$WORK/root/usr/share/man/man6/torvane.6.gz" | cmp -s - "$SOURCE/man/torvane.6" ||
    fail "the packaged manual page is not man/torvane.6"
status=0
setsid -w "$WORK/root/usr/games/torvane" </dev/null >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
expect_eq "$status" "1" "exit status of the packaged game without a terminal"
grep -q '^torvane: no terminal' "$WORK/stderr" || fail "no terminal error on standard error: $(cat "$WORK/stderr")"

# The newest release in the change log is this version.
latest="$(grep -m 1 -oE '^## \[[0-9]+\.[0-9]+\.[0-9]+\]' "$SOURCE/CHANGELOG.md" | tr -d '#[] ')"
expect_eq "$latest" "$VERSION" "the newest release in CHANGELOG.md"
echo "package: passed"
