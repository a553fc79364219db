#!/usr/bin/env bash
# lintian, at its pedantic level with the info tags shown, finds nothing at
# all to say about the .changes of `dpkg-buildpackage -us -uc -b` (the deb
# target's build, with its tests run, under umask 077), and no error or
# warning in the source package that dpkg-buildpackage -S makes from the
# unpacked dist tarball, which a binary build never checks. Skipped where
# lintian is not installed.
# Arguments: the build folder, the project's version.
source "$(dirname "$0")/lib.sh"
command -v lintian >/dev/null || skip "lintian is not installed (Debian package lintian)"
BUILD="$1"
VERSION="$2"
export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR"
umask 077
build_deb "$BUILD" "$VERSION" check
grep -q '^100% tests passed, 0 tests failed' "$WORK/out/dpkg-buildpackage.log" || fail "dpkg-buildpackage ran no tests:
$(tail -n 20 "$WORK/out/dpkg-buildpackage.log")"
# The unit and end-to-end tests ran; none that builds or installs packages
# on the build machine or changes its settings.
grep -E 'Test +#[0-9]+: (package|permissions|core)\.|Test +#[0-9]+: e2e\.shared_folder' \
    "$WORK/out/dpkg-buildpackage.log" && fail "dpkg-buildpackage ran a test that does not belong in a package build"
grep -Eq 'Test +#[0-9]+: e2e\.match_test' "$WORK/out/dpkg-buildpackage.log" ||
    fail "dpkg-buildpackage ran no end-to-end test"
# lintian warns on standard error when it runs as root; only its tags count.
tags="$(lintian --pedantic --display-info --display-experimental "$CHANGES" 2>"$WORK/lintian.err")" ||
    fail "lintian failed or found errors:
$tags
$(cat "$WORK/lintian.err")"
expect_eq "$tags" "" "lintian's tags on $(basename "$CHANGES")"

# The source package, from the tarball a packager is handed.
source_package "$BUILD" dist "$WORK/dist"
mkdir "$WORK/source"
tar -xzf "$WORK/dist"/torvane-*.tar.gz -C "$WORK/source"
tree="$(echo "$WORK/source"/torvane-*)"
(cd "$tree" && dpkg-buildpackage -us -uc -S) >"$WORK/source.log" 2>&1 || fail "dpkg-buildpackage -S failed:
$(tail -n 40 "$WORK/source.log")"
dsc="$(cd "$WORK/source" && ls -- *.dsc)"
expect_eq "$dsc" "torvane_${VERSION%.dirty}.dsc" "the source package"
tags="$(lintian --pedantic --display-info "$WORK/source"/*_source.changes 2>"$WORK/lintian.err")" ||
    fail "lintian failed or found errors in the source package:
$tags
$(cat "$WORK/lintian.err")"
expect_eq "$(grep -E '^[EW]: ' <<<"$tags" || true)" "" "lintian's errors and warnings on $dsc"
echo "lintian: passed ($(lintian --version); source: ${tags:-no tags})"
