#!/usr/bin/env bash
# cmake --install with a prefix and DESTDIR puts the game in the games folder
# and its manual page in section 6, and nothing else; with --strip the game
# carries no debugging information.
# Arguments: the build folder, the source folder.
source "$(dirname "$0")/lib.sh"
BUILD="$1"
SOURCE="$2"

for prefix in /usr /opt/torvane; do
    dest="$WORK/dest${prefix//\//_}"
    DESTDIR="$dest" cmake --install "$BUILD" --prefix "$prefix" >"$WORK/install.log" ||
        fail "cmake --install --prefix $prefix failed: $(cat "$WORK/install.log")"
    installed="$(cd "$dest" && find . \( -type f -o -type l \) | sort)"
    expect_eq "$installed" "$(printf '.%s/games/torvane\n.%s/share/man/man6/torvane.6' "$prefix" "$prefix")" \
        "files installed under prefix $prefix"
    [ -x "$dest$prefix/games/torvane" ] || fail "the installed game is not executable"
    cmp -s "$dest$prefix/share/man/man6/torvane.6" "$SOURCE/man/torvane.6" ||
        fail "the installed manual page differs from man/torvane.6"
done
need readelf binutils
DESTDIR="$WORK/stripped" cmake --install "$BUILD" --prefix /usr --strip >"$WORK/install.log" ||
    fail "cmake --install --strip failed: $(cat "$WORK/install.log")"
readelf -S "$WORK/stripped/usr/games/torvane" | grep -q '\.debug_' &&
    fail "cmake --install --strip left debugging sections in the game"
echo "install: passed"
