#!/usr/bin/env bash
# packaging/arch/PKGBUILD, built by makepkg from a copy of the source as it
# stands, without pacman (PACMAN=true makepkg --nodeps), makes the Arch
# package of the build's version, holding the Debian package's files with
# the same modes, but for the licence, which lies where Arch keeps licences
# that name their holders: /usr/share/licenses/torvane/LICENSE. makepkg refuses to run as root: as root (as in CI) it runs
# as user nobody, in a folder of that user's own. Skipped where makepkg is
# not installed.
# Arguments: the build folder, the source folder, the project's version.
source "$(dirname "$0")/lib.sh"
command -v makepkg >/dev/null || skip "makepkg is not installed (Debian package makepkg)"
need bsdtar libarchive-tools
need fakeroot fakeroot
need git git
BUILD="$1"
SOURCE="$2"
VERSION="$3"
build_deb "$BUILD" "$VERSION"

as_user=(env)
base="$WORK"
if [ "$(id -u)" = 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent)
    # root's own temporary folder may be closed to that user: the first one
    # the user may enter and write.
    base=""
    for candidate in "${TMPDIR:-}" /tmp /var/tmp; do
        [ -n "$candidate" ] && [ -d "$candidate" ] || continue
        if setpriv --reuid=65534 --regid=65534 --clear-groups test -w "$candidate" -a -x "$candidate" 2>/dev/null; then
            base="$candidate"
            break
        fi
    done
    [ -n "$base" ] || fail "no temporary folder that user 65534 may write"
fi
arch="$(mktemp -d "$base/torvane-arch.XXXXXX")"
trap 'rm -rf "$arch" "$WORK"' EXIT
source_copy "$SOURCE" "$arch/torvane"
mkdir "$arch/build" "$arch/packages" "$arch/sources"
[ "$(id -u)" = 0 ] && chown -R 65534:65534 "$arch"
(
    cd "$arch/torvane/packaging/arch"
    "${as_user[@]}" BUILDDIR="$arch/build" PKGDEST="$arch/packages" SRCDEST="$arch/sources" \
        PACMAN=true makepkg --nodeps
) >"$WORK/makepkg.log" 2>&1 || fail "makepkg failed:
$(tail -n 40 "$WORK/makepkg.log")"

# The version is the one the copy's source gives, as for every package.
version="$(cd "$arch" && "${as_user[@]}" cmake -P "$arch/torvane/cmake/Version.cmake")"
package="$(cd "$arch/packages" && ls -- torvane-*.pkg.tar.*)"
case "$package" in
    "torvane-$version-1-$(uname -m).pkg.tar."*) ;;
    *) fail "the Arch package is $package, not of version $version" ;;
esac
# Its files, leaving out makepkg's own records (.PKGINFO, .BUILDINFO, .MTREE).
arch_files="$(bsdtar -tvf "$arch/packages/$package" | awk '$1 !~ /^d/ && $NF !~ /^\./ { print $1, "/" $NF }' | sort)"
expect_eq "$arch_files" "$(deb_files "$DEB" |
    sed 's|^\(.*\) /usr/share/doc/torvane/copyright$|\1 /usr/share/licenses/torvane/LICENSE|' | sort)" \
    "the Arch package's files against the Debian package's"
grep -qx -- '-rw-r--r-- /usr/share/licenses/torvane/LICENSE' <<<"$arch_files" ||
    fail "the Arch package has no licence at /usr/share/licenses/torvane/LICENSE"
echo "arch: passed ($package, $(wc -l <<<"$arch_files") files as in the Debian package)"
