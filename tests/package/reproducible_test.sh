#!/usr/bin/env bash
# The packages are the same bit for bit however they are built. A copy of
# the source as it stands, made the one commit of a repository of its own,
# is packaged twice with the README's commands (the Debian package, and the
# RPM package where rpmbuild is installed), with SOURCE_DATE_EPOCH unset (so
# the time comes from the commit), and each package must be the same. reprotest, where it is installed with faketime, makes the two builds
# and varies the build path, the clock, the umask, the locale, the time zone,
# the environment, PATH, HOME, the kernel's name and the number of CPUs
# (not the user, the host name, the file order or ASLR, which need rights a
# CI container may not give). Without it the test makes the two builds
# itself, at two paths, under two umasks, locales, time zones, build folder
# names and numbers of jobs, with other file times, at two moments.
# Argument: the source folder.
source "$(dirname "$0")/lib.sh"
SOURCE="$1"
need git git
need sha256sum coreutils
need dpkg-shlibdeps dpkg-dev
git -C "$SOURCE" rev-parse --git-dir >/dev/null 2>&1 || skip "$SOURCE is no git checkout"

copy() { source_copy "$SOURCE" "$1"; }

# The README's package commands: the Debian package, and the RPM package
# from the same build where rpmbuild is installed.
readme_commands='cmake -S . -B build -G Ninja -DTORVANE_TESTS=OFF && cmake --build build --target deb'
packages='build/torvane_*.deb'
if command -v rpmbuild >/dev/null; then
    readme_commands+=' && cmake --build build --target rpm'
    packages='build/torvane[_-]*.[dr][ep][bm]'
fi

copy "$WORK/first/torvane"
if command -v reprotest >/dev/null && command -v faketime >/dev/null; then
    diffoscope=(--no-diffoscope)
    command -v diffoscope >/dev/null && diffoscope=()
    (
        unset SOURCE_DATE_EPOCH
        export TMPDIR="$WORK"
        reprotest --min-cpus=4 --variations=+all,-user_group,-domain_host,-fileordering,-aslr \
            "${diffoscope[@]}" -c "$readme_commands" "$WORK/first/torvane" "$packages"
    ) >"$WORK/reprotest.log" 2>&1 || fail "reprotest found the two packages different, or failed:
$(tail -n 60 "$WORK/reprotest.log")"
    grep -q '^Reproduction successful' "$WORK/reprotest.log" ||
        fail "reprotest did not report success: $(tail -n 20 "$WORK/reprotest.log")"
    echo "reproducible: passed (reprotest: $(grep -m 1 -E '^[0-9a-f]{64} ' "$WORK/reprotest.log"))"
    exit 0
fi

# package DIR BUILD UMASK LOCALE ZONE JOBS: the README's package commands,
# with the build folder BUILD.
package() {
    (
        cd "$1"
        umask "$3"
        unset SOURCE_DATE_EPOCH
        export LC_ALL="$4" TZ="$5" CMAKE_BUILD_PARALLEL_LEVEL="$6"
        eval "${readme_commands// build / $2 }"
    ) >"$WORK/$(basename "$1").log" 2>&1 || fail "packaging in $1 failed:
$(tail -n 40 "$WORK/$(basename "$1").log")"
    ls "$1/$2"/torvane_*.deb
    if [ "$packages" != 'build/torvane_*.deb' ]; then ls "$1/$2"/torvane-*.rpm; fi
}

echo "reprotest or faketime is not installed: two builds made here"
copy "$WORK/second/a/longer/path/torvane-copy"
# The second copy's files carry other times.
find "$WORK/second" -exec touch -h -d '2001-02-03 04:05:06' {} +
first="$(package "$WORK/first/torvane" build 022 C UTC 1)"
mapfile -t first <<<"$first"
# The second packages are made at a later second of the clock.
started="$(date +%s)"
while [ "$(date +%s)" = "$started" ]; do sleep 0.2; done
second="$(package "$WORK/second/a/longer/path/torvane-copy" out-of-tree 077 C.UTF-8 Pacific/Kiritimati 4)"
mapfile -t second <<<"$second"

expect_eq "$(printf '%s\n' "${second[@]##*/}")" "$(printf '%s\n' "${first[@]##*/}")" "the second build's packages"
for i in "${!first[@]}"; do
    if [ "$(sha256sum <"${first[i]}")" != "$(sha256sum <"${second[i]}")" ]; then
        if command -v diffoscope >/dev/null; then
            diffoscope --text - "${first[i]}" "${second[i]}" 2>&1 | head -n 80 || true
        fi
        fail "two builds of one source gave different packages: $(sha256sum "${first[i]}" "${second[i]}")"
    fi
done
for package in "${first[@]}"; do
    echo "reproducible: passed ($(basename "$package"), sha256 $(sha256sum <"$package" | cut -c1-16)...)"
done
