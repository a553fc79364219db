#!/usr/bin/env bash
# The Windows release, made by cpack from the build: the ZIP holds one
# folder, torvane-VERSION-win64, with the program and the players' three
# texts in Windows' line ends, and the installer, run silently under Wine
# for the user alone and for all users, installs the same files with a
# Start-menu entry and the uninstall entry, and its uninstaller takes all of
# that away again; the installer and the entry show the game's icon.
#   package_test.sh CPACK BUILD_DIR SOURCE_DIR VERSION WINE OBJDUMP
# Wine runs in a prefix and a home folder of the test's own, inside the
# build folder, with its menu builder off, so that nothing outside them is
# touched; the prefix's server is ended at the end.
set -eEuo pipefail
# A step with no message of its own (Wine's first start, the wait for its
# server, the listing of the prefix) still says where the test stopped.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND ended with status $?"' ERR
cpack=$1 build=$2 source=$3 version=$4 wine=$5 objdump=$6

mkdir -p "$build/wine-tests"
work=$(mktemp -d "$build/wine-tests/package-XXXXXX")
export WINEPREFIX="$work/prefix" HOME="$work/home" WINEDEBUG=-all
export XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache"
# Wine's server makes the folder of its socket under TMPDIR and leaves it.
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
# No Mono or Gecko installer, and no menu entries of the host's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wineserver="$(dirname "$wine")/wineserver"
cleanup() {
  [ -d "$WINEPREFIX" ] && "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$HOME"
fail() {
  echo "FAIL: $*"
  exit 1
}

name="torvane-$version-win64"
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
zip="$work/out/$name.zip" installer="$work/out/$name.exe"
[ -f "$zip" ] || fail "no $name.zip"
[ -f "$installer" ] || fail "no $name.exe"

# The ZIP: one folder of its name holding the four files, and nothing else.
python3 - "$zip" "$work/zip" "$name" <<'EOF' || fail "the ZIP is not as it should be"
import sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
names = sorted(n for n in archive.namelist() if not n.endswith("/"))
folder = sys.argv[3]
expected = [folder + "/" + f for f in ("CHANGELOG.txt", "LICENSE.txt", "README.txt", "torvane.exe")]
if names != expected:
    sys.exit("ZIP holds %s, not %s" % (names, expected))
archive.extractall(sys.argv[2])
EOF
unpacked="$work/zip/$name"
"$objdump" -f "$unpacked/torvane.exe" | grep -q 'file format pei-x86-64' ||
  fail "torvane.exe in the ZIP is no 64-bit Windows program"
# The texts: each line ended by CR LF, the licence and the change log the
# project's, and the players' README naming this version and what it tells.
for text in README.txt LICENSE.txt CHANGELOG.txt; do
  if LC_ALL=C grep -q $'[^\r]$\|^$' "$unpacked/$text"; then fail "$text has a line not ended by CR LF"; fi
  [ "$(tail -c 2 "$unpacked/$text" | od -An -tx1 | tr -d ' \n')" = 0d0a ] || fail "$text does not end with CR LF"
done
cmp -s <(tr -d '\r' <"$unpacked/LICENSE.txt") "$source/LICENSE" || fail "LICENSE.txt is not the project's LICENSE"
cmp -s <(tr -d '\r' <"$unpacked/CHANGELOG.txt") "$source/CHANGELOG.md" ||
  fail "CHANGELOG.txt is not the project's CHANGELOG.md"
readme="$(tr -d '\r' <"$unpacked/README.txt")"
for heading in "TORVANE $version" "Starting the game" "Keys" "Accounts" "Uninstalling"; do
  grep -qxF "$heading" <<<"$readme" || fail "README.txt has no line \"$heading\""
done

# The installer shows the game's icon: every picture of the build's
# torvane.ico is in it.
python3 - "$installer" "$build/torvane.ico" <<'EOF' || fail "the installer does not show the game's icon"
import struct, sys
installer, icon = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
for i in range(struct.unpack_from("<H", icon, 4)[0]):
    size, at = struct.unpack_from("<II", icon, 6 + 16 * i + 8)
    if icon[at : at + size] not in installer:
        sys.exit("picture %d of the icon is not in the installer" % i)
EOF

"$wine" wineboot --init >/dev/null 2>&1
"$wineserver" -w
c="$WINEPREFIX/drive_c"
snapshot() { find "$c" -path "$c/windows" -prune -o -path '*/Temp' -prune -o -print | sort; }
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\TORVANE'
user_dir=$(find "$c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -1)
[ -n "$user_dir" ] || fail "the Wine prefix has no user folder"

# MODE INSTALL_FOLDER START_MENU REGISTRY_ROOT
check_mode() {
  local mode=$1 folder=$2 menu=$3 root=$4
  local before after
  before=$(snapshot)
  "$wine" "$installer" /S "/$mode" || fail "$mode: the installer failed"
  "$wineserver" -w
  for f in torvane.exe README.txt LICENSE.txt CHANGELOG.txt; do
    cmp -s "$folder/$f" "$unpacked/$f" || fail "$mode: $f in $folder is not the ZIP's"
  done
  [ -f "$folder/Uninstall.exe" ] || fail "$mode: no Uninstall.exe in $folder"
  [ -f "$menu/TORVANE.lnk" ] || fail "$mode: no Start-menu entry in $menu"
  # The entry starts the installed program in the player's own folder, and
  # shows the program's first icon, the game's.
  python3 - "$menu/TORVANE.lnk" <<'EOF' || fail "$mode: the Start-menu entry is not as it should be"
import struct, sys
link = open(sys.argv[1], "rb").read()
for text in ("TORVANE\\torvane.exe", "%USERPROFILE%"):
    if text.encode("utf-16-le") not in link and text.encode() not in link:
        sys.exit("the shortcut has no %s" % text)
# A shell link: its flags and icon index in the header, then the item list
# and the link information where the flags say, then the strings they name
# in their fixed order, the icon's location last.
flags, icon_index = struct.unpack_from("<I", link, 0x14)[0], struct.unpack_from("<i", link, 0x38)[0]
at = 0x4C
if flags & 0x01:
    at += 2 + struct.unpack_from("<H", link, at)[0]
if flags & 0x02:
    at += struct.unpack_from("<I", link, at)[0]
strings = {}
for flag in (0x04, 0x08, 0x10, 0x20, 0x40):
    if flags & flag:
        count = struct.unpack_from("<H", link, at)[0]
        size = count * 2 if flags & 0x80 else count
        strings[flag] = link[at + 2 : at + 2 + size].decode("utf-16-le" if flags & 0x80 else "latin-1")
        at += 2 + size
icon = strings.get(0x40, "").rstrip("\0")
if not icon.endswith("TORVANE\\torvane.exe") or icon_index != 0:
    sys.exit("the shortcut shows icon %d of %r, not the program's first" % (icon_index, icon))
EOF
  "$wine" reg query "$root\\$key" /v DisplayVersion 2>/dev/null | grep -q "$version" ||
    fail "$mode: no uninstall entry of version $version in $root"

  "$wine" "$folder/Uninstall.exe" /S "/$mode" || fail "$mode: the uninstaller failed"
  "$wineserver" -w
  if "$wine" reg query "$root\\$key" >/dev/null 2>&1; then fail "$mode: the uninstall entry stays"; fi
  after=$(snapshot)
  if [ "$before" != "$after" ]; then
    diff <(echo "$before") <(echo "$after") || true
    fail "$mode: the uninstall left the files above behind or took others"
  fi
  echo "$mode: installed in $folder, uninstalled without a trace"
}

check_mode CurrentUser "$user_dir/AppData/Local/Programs/TORVANE" \
  "$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs" HKCU
check_mode AllUsers "$c/Program Files/TORVANE" "$c/ProgramData/Microsoft/Windows/Start Menu/Programs" HKLM
