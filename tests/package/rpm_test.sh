#!/usr/bin/env bash
# cpack -G RPM builds torvane-VERSION-1.ARCH.rpm of the same version as the
# Debian package, holding the same files with the same modes: the game in
# /usr/games, the compressed manual page, the licence and the change log.
# Skipped where rpmbuild is not installed.
# Arguments: the build folder, the project's version.
source "$(dirname "$0")/lib.sh"
command -v rpmbuild >/dev/null || skip "rpmbuild is not installed (Debian package rpm)"
BUILD="$1"
VERSION="$2"
build_deb "$BUILD" "$VERSION"
(umask 022 && cpack --config "$BUILD/CPackConfig.cmake" -G RPM -B "$WORK/rpm") >"$WORK/rpm.log" 2>&1 ||
    fail "cpack -G RPM failed:
$(cat "$WORK/rpm.log")"
expect_eq "$(cd "$WORK/rpm" && ls -- *.rpm)" "torvane-$VERSION-1.$(uname -m).rpm" "the RPM package's file"
RPM="$WORK/rpm/torvane-$VERSION-1.$(uname -m).rpm"

expect_eq "$(rpm -qp --qf '%{NAME} %{VERSION} %{RELEASE} %{LICENSE}\n' "$RPM")" "torvane $VERSION 1 MIT" \
    "the RPM package's name, version, release and licence"
rpm_files="$(rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$RPM" | awk '$1 !~ /^d/' | sort)"
expect_eq "$rpm_files" "$(deb_files "$DEB")" "the RPM package's files against the Debian package's"
# It needs the terminal library, which rpm found in the game.
rpm -qp --requires "$RPM" | grep -q '^libncursesw\.so\.6' || fail "the RPM package does not require ncurses"
echo "rpm: passed ($(basename "$RPM"), $(wc -l <<<"$rpm_files") files as in the Debian package)"
