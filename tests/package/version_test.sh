#!/usr/bin/env bash
# The version rule of cmake/Version.cmake, on small sources of the test's
# own: the change log and CMakeLists.txt decide whether a state is the
# release, never a tag, and every other state says what it comes after.
# Argument: the source folder.
source "$(dirname "$0")/lib.sh"
SOURCE="$1"
need git git

# source DIR UNRELEASED NEWEST PROJECT: a source whose change log lists
# UNRELEASED under Unreleased (nothing when empty) above the release NEWEST,
# and whose CMakeLists.txt gives PROJECT.
source_tree() {
    mkdir -p "$1/cmake"
    cp "$SOURCE/cmake/Version.cmake" "$1/cmake/"
    printf 'cmake_minimum_required(VERSION 3.25)\nproject(torvane VERSION %s LANGUAGES NONE)\n' "$4" >"$1/CMakeLists.txt"
    printf '# Changelog\n\n## [Unreleased]\n\n%s\n## [%s] - 2026-12-01\n\n### Added\n\n- The game.\n' \
        "${2:+- $2
}" "$3" >"$1/CHANGELOG.md"
}
# commit DIR: DIR made a git checkout of one commit, at a known time.
commit() { commit_at "$1" 1798000000 "a state" || fail "could not commit $1"; }
version() { (cd "$WORK" && unset SOURCE_DATE_EPOCH && cmake -P "$1/cmake/Version.cmake" 2>&1); }

# A release: the commit that gave the change log the project's version,
# with nothing unreleased; a tag of another version changes nothing.
source_tree "$WORK/release" "" 1.4.0 1.4.0
commit "$WORK/release"
git -C "$WORK/release" tag v9.9.9
expect_eq "$(version "$WORK/release")" 1.4.0 "a release"
# A later commit is none, though it lists nothing new yet.
cp -r "$WORK/release" "$WORK/after"
echo "# a change" >>"$WORK/after/CMakeLists.txt"
commit "$WORK/after"
hash="$(git -C "$WORK/after" log -1 --format=%h --abbrev=12)"
expect_eq "$(version "$WORK/after")" "1.4.0+git20261223.$hash" "a commit after the release with nothing listed"
# A state past it: the release it comes after, the commit's day and commit.
source_tree "$WORK/past" "A new key." 1.4.0 1.4.0
commit "$WORK/past"
hash="$(git -C "$WORK/past" log -1 --format=%h --abbrev=12)"
expect_eq "$(version "$WORK/past")" "1.4.0+git20261223.$hash" "a state past the release"
# The release's commit with a tracked file changed is no release.
echo "# changed" >>"$WORK/release/CMakeLists.txt"
hash="$(git -C "$WORK/release" log -1 --format=%h --abbrev=12)"
expect_eq "$(version "$WORK/release")" "1.4.0+git20261223.$hash.dirty" "a release with a changed file"
# No git checkout: the change log alone.
source_tree "$WORK/tarball" "" 1.4.0 1.4.0
expect_eq "$(version "$WORK/tarball")" 1.4.0 "a release without git"
source_tree "$WORK/snapshot" "A new key." 1.4.0 1.4.0
expect_eq "$(version "$WORK/snapshot")" 1.4.0+unreleased "a state past the release without git"
# A tarball of the dist target: its file VERSION, written from the commit,
# decides, and must be of the change log's release or a state past it.
source_tree "$WORK/dist" "A new key." 1.4.0 1.4.0
printf '1.4.0+git20261223.0123456789ab\n1798000000\n' >"$WORK/dist/VERSION"
expect_eq "$(version "$WORK/dist")" 1.4.0+git20261223.0123456789ab "a tarball with its version written in"
source_tree "$WORK/dist-release" "" 1.4.0 1.4.0
printf '1.4.0\n1798000000\n' >"$WORK/dist-release/VERSION"
expect_eq "$(version "$WORK/dist-release")" 1.4.0 "a release's tarball"
for written in '1.3.0+git20261223.0123456789ab\n1798000000' '1.4.0' '1.4.0\nlater' '1.4.0-1\n1798000000'; do
    printf "$written\n" >"$WORK/dist/VERSION"
    out="$(version "$WORK/dist")" && fail "the VERSION file '$written' was taken: $out"
    grep -q "VERSION: expected the version of release 1.4.0" <<<"$out" || fail "the message on VERSION '$written': $out"
done
# A release cut in one of the two files alone is refused.
source_tree "$WORK/half" "" 1.4.0 1.5.0
out="$(version "$WORK/half")" && fail "a half-cut release was taken: $out"
tr -s ' \n' '  ' <<<"$out" | grep -q "version 1.5.0, but the newest release in CHANGELOG.md is '1.4.0'" || fail "the half-cut release's message: $out"

# The whole source, as a release tarball holds it (no git), configures with
# the version its change log gives.
mkdir "$WORK/unpacked"
(cd "$SOURCE" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$WORK/unpacked"
expected="$(version "$WORK/unpacked")"
(cd "$WORK" && unset SOURCE_DATE_EPOCH && cmake -S unpacked -B unpacked-build -DTORVANE_TESTS=OFF) >"$WORK/configure.log" 2>&1 ||
    fail "a source without git does not configure:
$(tail -n 20 "$WORK/configure.log")"
grep -qxF -- "-- Version: $expected" "$WORK/configure.log" || fail "the configure of a source without git names no version $expected"
grep -qxF -- "-- Package time: the clock at packaging (SOURCE_DATE_EPOCH is unset and the source is no git checkout)" \
    "$WORK/configure.log" || fail "the configure of a source without git: $(grep 'Package time' "$WORK/configure.log")"
# SOURCE_DATE_EPOCH from the environment is named as such.
(cd "$WORK" && SOURCE_DATE_EPOCH=1700000000 cmake unpacked-build) >"$WORK/configure.log" 2>&1 ||
    fail "the configure with SOURCE_DATE_EPOCH failed: $(tail -n 20 "$WORK/configure.log")"
grep -qxF -- "-- Package time: SOURCE_DATE_EPOCH 1700000000, from the environment" "$WORK/configure.log" ||
    fail "the configure does not say the package time came from the environment: $(grep 'Package time' "$WORK/configure.log")"
# A git checkout where git is not installed says so, not that it is no checkout.
commit_at "$WORK/unpacked" 1700000000 "the source" || fail "could not make a git copy of the source"
(cd "$WORK" && unset SOURCE_DATE_EPOCH && cmake -S unpacked -B unpacked-no-git -DTORVANE_TESTS=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_Git=TRUE) >"$WORK/configure.log" 2>&1 ||
    fail "a checkout without git does not configure: $(tail -n 20 "$WORK/configure.log")"
grep -qxF -- "-- Package time: the clock at packaging (SOURCE_DATE_EPOCH is unset and git is not installed)" \
    "$WORK/configure.log" || fail "the configure of a checkout without git: $(grep 'Package time' "$WORK/configure.log")"

# debian/changelog, which dpkg-buildpackage reads before CMake runs, is the
# change log's releases written as a Debian change log: its top entry is the
# newest release, the version CMakeLists.txt gives (a build past it writes
# its own entry into its copy).
cmake -DOUTPUT="$WORK/changelog" -P "$SOURCE/cmake/DebianChangelog.cmake" >"$WORK/changelog.log" 2>&1 ||
    fail "cmake/DebianChangelog.cmake failed: $(cat "$WORK/changelog.log")"
diff -u "$SOURCE/debian/changelog" "$WORK/changelog" >"$WORK/changelog.diff" ||
    fail "debian/changelog is not CHANGELOG.md's releases (cmake -DOUTPUT=debian/changelog -P cmake/DebianChangelog.cmake writes it):
$(head -n 40 "$WORK/changelog.diff")"
number="$(sed -n 's/^project(torvane VERSION \([0-9.]*\) .*/\1/p' "$SOURCE/CMakeLists.txt")"
expect_eq "$(head -n 1 "$SOURCE/debian/changelog")" "torvane ($number) unstable; urgency=medium" \
    "debian/changelog's top entry against CMakeLists.txt's version"

# And this source gives its own version, which the packages carry.
echo "version: passed ($(version "$SOURCE"))"
