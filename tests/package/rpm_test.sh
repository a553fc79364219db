#!/usr/bin/env bash
# The dist target makes torvane-VERSION.tar.gz, the commit's files with the
# version written in, and the RPM recipe; rpmbuild builds from the two alone,
# as the rpm target runs it, torvane-VERSION-1.ARCH.rpm and the source
# package. The tarball, the recipe, both packages and the Debian package built
# from the unpacked tarball carry the build's version; the RPM holds the
# Debian package's files with the same modes, but for the licence under
# /usr/share/licenses/torvane (%license) and CHANGELOG.md as it is, and rpm
# finds the terminal library it needs.
# Skipped where rpmbuild is not installed.
# Arguments: the build folder, the project's version.
source "$(dirname "$0")/lib.sh"
command -v rpmbuild >/dev/null || skip "rpmbuild is not installed (Debian package rpm)"
BUILD="$1"
VERSION="${2%.dirty}"
ARCH="$(uname -m)"
# rpm's database and temporary files stay in the scratch folder.
RPM_ARGS=(--define "_dbpath $WORK/rpmdb" --define "_tmppath $WORK/tmp")
mkdir -p "$WORK/rpmdb" "$WORK/tmp"
build_deb "$BUILD" "$2"
source_package "$BUILD" dist "$WORK/rpm"
source_package "$BUILD" rpm "$WORK/rpm" -DNOCHECK=ON "-DRPMBUILD_ARGS=$(IFS=';' && echo "${RPM_ARGS[*]}")"

# The tarball: the commit's files (git archive's, where there is git), its
# version written into VERSION and into debian/changelog's top entry.
tarball="$WORK/rpm/torvane-$VERSION.tar.gz"
[ -f "$tarball" ] || fail "no $tarball: $(ls "$WORK/rpm")"
mkdir "$WORK/unpacked"
tar -xzf "$tarball" -C "$WORK/unpacked"
tree="$WORK/unpacked/torvane-$VERSION"
expect_eq "$(head -n 1 "$tree/VERSION")" "$VERSION" "the tarball's VERSION"
expect_eq "$(sed -n '1s/^torvane (\([^)]*\)).*/\1/p' "$tree/debian/changelog")" "$VERSION" \
    "the version of the tarball's debian/changelog"
source="$(sed -n 's/^set(SOURCE \[\[\(.*\)\]\])$/\1/p' "$BUILD/package/settings.cmake")"
if [ -n "$(sed -n 's/^set(GIT \[\[\(.*\)\]\])$/\1/p' "$BUILD/package/settings.cmake")" ]; then
    expect_eq "$(cd "$tree" && find . -type f ! -name VERSION | sed 's|^\./||' | sort)" \
        "$(git -C "$source" ls-tree -r --name-only HEAD | sort)" "the tarball's files against the commit's"
fi
expect_eq "$(cd "$WORK" && unset SOURCE_DATE_EPOCH && cmake -P "$tree/cmake/Version.cmake")" "$VERSION" \
    "the version of the unpacked tarball"
expect_eq "$(sed -n 's/^Version: *//p' "$WORK/rpm/torvane.spec")" "$VERSION" "the recipe's version"
# The Debian package built from the unpacked tarball carries it too.
(cd "$WORK" && unset SOURCE_DATE_EPOCH && cmake -S "$tree" -B "$WORK/tarball-build" -G Ninja -DTORVANE_TESTS=OFF) \
    >"$WORK/tarball-configure.log" 2>&1 || fail "the unpacked tarball does not configure:
$(tail -n 20 "$WORK/tarball-configure.log")"
source_package "$WORK/tarball-build" deb "$WORK/tarball-deb"
expect_eq "$(dpkg-deb -f "$WORK/tarball-deb"/torvane_*.deb Version)" "$VERSION" "the version of the tarball's Debian package"

RPM="$WORK/rpm/torvane-$VERSION-1.$ARCH.rpm"
SRPM="$WORK/rpm/rpmbuild/SRPMS/torvane-$VERSION-1.src.rpm"
[ -f "$RPM" ] && [ -f "$SRPM" ] || fail "rpmbuild made no $(basename "$RPM") and $(basename "$SRPM"): $(ls "$WORK/rpm")"
for package in "$RPM" "$SRPM"; do
    expect_eq "$(rpm "${RPM_ARGS[@]}" -qp --qf '%{NAME} %{VERSION} %{RELEASE} %{LICENSE}\n' "$package")" \
        "torvane $VERSION 1 MIT" "the name, version, release and licence of $(basename "$package")"
done
expect_eq "$(rpm "${RPM_ARGS[@]}" -qpl "$SRPM" | sort)" "$(printf '%s\n' "torvane-$VERSION.tar.gz" torvane.spec)" \
    "the source package's files"
rpm_files="$(rpm "${RPM_ARGS[@]}" -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$RPM" |
    awk '$1 !~ /^[dl]/' | sort)"
expected="$(deb_files "$DEB" | sed 's|^\(.*\) /usr/share/doc/torvane/copyright$|\1 /usr/share/licenses/torvane/LICENSE|;
    s|^\(.*\) /usr/share/doc/torvane/changelog.gz$|\1 /usr/share/doc/torvane/CHANGELOG.md|' | sort)"
expect_eq "$rpm_files" "$expected" "the RPM package's files against the Debian package's"
grep -qx -- '-rw-r--r-- /usr/share/licenses/torvane/LICENSE' <<<"$rpm_files" ||
    fail "the licence is not at /usr/share/licenses/torvane/LICENSE"
# It needs the terminal library, which rpm found in the game.
rpm "${RPM_ARGS[@]}" -qp --requires "$RPM" | grep -q '^libncursesw\.so\.6' || fail "the RPM package does not require ncurses"
echo "rpm: passed ($(basename "$RPM") and $(basename "$SRPM") from $(basename "$tarball"), $(wc -l <<<"$rpm_files") files)"
