#!/usr/bin/env bash
# The package is the same bit for bit however it is built: two copies of the
# source, at two paths, each packaged with the README's commands under its
# own umask, locale, time zone, build folder name, number of build jobs and
# file times, at two moments of the clock, with SOURCE_DATE_EPOCH unset (so
# the time comes from the commit), give the same hash.
# Argument: the source folder.
source "$(dirname "$0")/lib.sh"
SOURCE="$1"
need git git
need sha256sum coreutils
need dpkg-shlibdeps dpkg-dev
git -C "$SOURCE" rev-parse --git-dir >/dev/null 2>&1 || skip "$SOURCE is no git checkout"

# The source as it stands (tracked files and new ones not ignored), made the
# one commit of a repository of its own; the same names, dates and tree give
# both copies the same commit.
commit_time="$(git -C "$SOURCE" log -1 --format=%ct)"
copy() {
    mkdir -p "$1"
    (cd "$SOURCE" && git ls-files -z --cached --others --exclude-standard |
        tar --null --ignore-failed-read -T - -cf -) | tar -xf - -C "$1"
    (
        cd "$1"
        export GIT_AUTHOR_NAME=torvane GIT_AUTHOR_EMAIL=torvane@torvane.invalid
        export GIT_COMMITTER_NAME=torvane GIT_COMMITTER_EMAIL=torvane@torvane.invalid
        export GIT_AUTHOR_DATE="@$commit_time +0000" GIT_COMMITTER_DATE="@$commit_time +0000"
        git -c init.defaultBranch=main init -q . && git add -A &&
            git -c commit.gpgsign=false commit -q -m "the source as it stands"
    ) || fail "could not make a git copy of the source in $1"
}

# package DIR BUILD UMASK LOCALE ZONE JOBS: the README's package commands.
package() {
    (
        cd "$1"
        umask "$3"
        unset SOURCE_DATE_EPOCH
        export LC_ALL="$4" TZ="$5" CMAKE_BUILD_PARALLEL_LEVEL="$6"
        cmake -S . -B "$2" -G Ninja -DTORVANE_TESTS=OFF && cmake --build "$2" --target deb
    ) >"$WORK/$(basename "$1").log" 2>&1 || fail "packaging in $1 failed:
$(tail -n 40 "$WORK/$(basename "$1").log")"
    ls "$1/$2"/torvane_*.deb
}

copy "$WORK/first/torvane"
copy "$WORK/second/a/longer/path/torvane-copy"
# The second copy's files carry other times.
find "$WORK/second" -exec touch -h -d '2001-02-03 04:05:06' {} +
first="$(package "$WORK/first/torvane" build 022 C UTC 1)"
# The second package is made at a later second of the clock.
started="$(date +%s)"
while [ "$(date +%s)" = "$started" ]; do sleep 0.2; done
second="$(package "$WORK/second/a/longer/path/torvane-copy" out-of-tree 077 C.UTF-8 Pacific/Kiritimati 4)"

expect_eq "$(basename "$second")" "$(basename "$first")" "the second package's name"
if [ "$(sha256sum <"$first")" != "$(sha256sum <"$second")" ]; then
    if command -v diffoscope >/dev/null; then
        diffoscope --text - "$first" "$second" 2>&1 | head -n 80 || true
    fi
    fail "two builds of one source gave different packages: $(sha256sum "$first" "$second")"
fi
echo "reproducible: passed ($(basename "$first"), sha256 $(sha256sum <"$first" | cut -c1-16)...)"
