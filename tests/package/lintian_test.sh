#!/usr/bin/env bash
# lintian, at its pedantic level with the info tags shown, finds nothing at
# all to say about the package, packaged here by cpack itself under umask 077
# (folders the umask would make private get a package's modes). Skipped where
# lintian is not installed.
# Arguments: the build folder, the project's version.
source "$(dirname "$0")/lib.sh"
command -v lintian >/dev/null || skip "lintian is not installed (Debian package lintian)"
umask 077
build_deb "$1" "$2"
# lintian warns on standard error when it runs as root; only its tags count.
tags="$(lintian --pedantic --display-info --display-experimental "$DEB" 2>"$WORK/lintian.err")" ||
    fail "lintian failed or found errors:
$tags
$(cat "$WORK/lintian.err")"
expect_eq "$tags" "" "lintian's tags on $(basename "$DEB")"
echo "lintian: passed ($(lintian --version))"
