#!/usr/bin/env bash
# rpmlint, with the settings of packaging/rpm/rpmlint.toml, finds no error
# in the RPM package, and no warning but the two the README explains.
# Skipped where rpmbuild or rpmlint is not installed.
# Arguments: the build folder, the source folder.
source "$(dirname "$0")/lib.sh"
command -v rpmbuild >/dev/null || skip "rpmbuild is not installed (Debian package rpm)"
command -v rpmlint >/dev/null || skip "rpmlint is not installed (Debian package rpmlint)"
(umask 022 && cpack --config "$1/CPackConfig.cmake" -G RPM -B "$WORK/rpm") >"$WORK/rpm.log" 2>&1 ||
    fail "cpack -G RPM failed:
$(cat "$WORK/rpm.log")"
report="$(cd "$WORK" && rpmlint -c "$2/packaging/rpm/rpmlint.toml" rpm/*.rpm 2>&1)" ||
    fail "rpmlint found errors:
$report"
messages="$(grep -E '^torvane[^ ]*: [EW]: ' <<<"$report" | sed 's/^[^ ]* //' | sort)"
expect_eq "$messages" "$(printf '%s\n' 'W: no-manual-page-for-binary torvane' 'W: no-url-tag')" "rpmlint's messages"
echo "rpmlint: passed ($(grep -E 'packages and .* checked' <<<"$report"))"
