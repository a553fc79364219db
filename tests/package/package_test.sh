#!/usr/bin/env bash
# The deb target (dpkg-buildpackage on a copy of the source) builds
# torvane_VERSION_ARCH.deb holding the game under
# usr/games, its compressed manual page, the copyright file and the change
# log, with the package's name, version, architecture, section, its terminal
# library found by dpkg-shlibdeps, and a description.
# Arguments: the build folder, the source folder, the project's version, the
# maintainer the build was configured with.
source "$(dirname "$0")/lib.sh"
BUILD="$1"
SOURCE="$2"
VERSION="$3"
MAINTAINER="$4"
need setsid util-linux
ARCH="$(dpkg --print-architecture)"
build_deb "$BUILD" "$VERSION"
# Built with nocheck, as here, the package's build runs no test.
grep -E '^[0-9]+% tests passed|Test +#[0-9]+:' "$WORK/out/dpkg-buildpackage.log" &&
    fail "a build with DEB_BUILD_OPTIONS=nocheck ran tests"

# Contents: path, mode and owner of every entry, and nothing more.
contents="$(dpkg-deb -c "$DEB" | awk '{print $1, $2, $6}')"
expect_eq "$contents" "$(cat <<'LIST'
drwxr-xr-x root/root ./
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/games/
-rwxr-xr-x root/root ./usr/games/torvane
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/torvane/
-rw-r--r-- root/root ./usr/share/doc/torvane/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/torvane/copyright
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man6/
-rw-r--r-- root/root ./usr/share/man/man6/torvane.6.gz
LIST
)" "dpkg-deb -c"

# The maintainer is one field of debian/control and one line of the
# change logs: a value that would make another field or line is refused.
sed 's/^set(MAINTAINER .*/set(MAINTAINER "A\nPackage: other <a@b.invalid>")/' "$BUILD/package/settings.cmake" >"$WORK/settings.cmake"
cmake -DSETTINGS="$WORK/settings.cmake" -DACTION=deb -DOUTPUT="$WORK/refused" \
    -P "$SOURCE/cmake/SourcePackage.cmake" >"$WORK/refused.log" 2>&1 && fail "a maintainer of two lines was taken"
grep -q 'the maintainer must be "Name <address>" on one line' "$WORK/refused.log" ||
    fail "no word on the maintainer of two lines: $(cat "$WORK/refused.log")"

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
expect_eq "$(field Maintainer)" "$MAINTAINER" "Maintainer"
dpkg-deb -I "$DEB" >/dev/null || fail "dpkg-deb -I cannot read the control data"

# What the package installs works: the page is the source page, the game runs
# and, with no terminal, says so and ends with status 1.
dpkg-deb -x "$DEB" "$WORK/root"
zcat "$WORK/root/usr/share/man/man6/torvane.6.gz" | cmp -s - "$SOURCE/man/torvane.6" ||
    fail "the packaged manual page is not man/torvane.6"
# The copyright file is machine-readable and holds the licence's text; the
# change log is CHANGELOG.md's, newest release first, signed by the maintainer.
doc="$WORK/root/usr/share/doc/torvane"
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format: $(head -n 1 "$doc/copyright")"
grep -qx 'License: Expat' "$doc/copyright" || fail "the copyright file names no Expat (MIT) licence"
grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$SOURCE/LICENSE")" "$doc/copyright" ||
    fail "the copyright file does not hold LICENSE's copyright line"
licence_text="$(sed -n '/^License: Expat$/,$p' "$doc/copyright" | tail -n +2 | sed 's/^ //; s/^\.$//')"
expect_eq "$licence_text" "$(sed '1,/^Copyright/d' "$SOURCE/LICENSE" | tail -n +2)" "the licence in the copyright file"
changelog="$(zcat "$doc/changelog.gz")"
# The newest release in CHANGELOG.md is this version, or this version is a
# state past it, which the change log lists first as UNRELEASED.
latest="$(grep -m 1 -oE '^## \[[0-9]+\.[0-9]+\.[0-9]+\]' "$SOURCE/CHANGELOG.md" | tr -d '#[] ')"
releases="$(grep -cE '^## \[[0-9]' "$SOURCE/CHANGELOG.md")"
if [ "$VERSION" = "$latest" ]; then
    expect_eq "$(head -n 1 <<<"$changelog")" "torvane ($VERSION) unstable; urgency=medium" "the change log's first line"
else
    [[ "$VERSION" =~ ^$latest\+git[0-9]{8}\.[0-9a-f]{12}(\.dirty)?$ ]] ||
        fail "version $VERSION is neither the newest release in CHANGELOG.md ($latest) nor a state past it"
    expect_eq "$(head -n 1 <<<"$changelog")" "torvane ($VERSION) UNRELEASED; urgency=medium" "the change log's first line"
    releases=$((releases + 1))
fi
expect_eq "$(grep -c '^torvane (' <<<"$changelog")" "$releases" "entries in the change log against CHANGELOG.md"
grep -qF " -- $MAINTAINER  " <<<"$changelog" || fail "the change log is not signed by $MAINTAINER"
awk 'length > 80 && !/^ -- / { exit 1 }' <<<"$changelog" || fail "the change log has lines over 80 columns"

status=0
setsid -w "$WORK/root/usr/games/torvane" </dev/null >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
expect_eq "$status" "1" "exit status of the packaged game without a terminal"
grep -q '^torvane: no terminal' "$WORK/stderr" || fail "no terminal error on standard error: $(cat "$WORK/stderr")"

echo "package: passed"
