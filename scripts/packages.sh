#!/usr/bin/env bash
# Installs the Debian packages that the README's package lines name, the
# one list of them: "sudo apt-get install --no-install-recommends NAMES #
# PURPOSE" in an indented block. Each line serves the purpose named after
# its "#" (play, test, ci, windows, ...), and a line without one serves CI.
#   packages.sh play     what playing needs: the game's build
#   packages.sh test     what the tests need, and what playing needs
#   packages.sh          every line, as CI installs them
# --list prints the names and installs nothing. Run as root it calls apt-get
# itself (a fresh container has no sudo); otherwise it calls it through
# sudo. Packages already installed are left alone, and apt-get runs only
# when one is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

list=false
if [ "${1:-}" = --list ]; then
    list=true
    shift
fi
purposes=("$@")
# The tests build the game as well.
for p in "${purposes[@]}"; do
    [ "$p" = test ] && purposes+=(play)
done

# lines: "PURPOSE NAME..." for each package line of the README.
lines() {
    sed -n -E 's/^ +sudo apt(-get)? install ([^#]*)(#[[:space:]]*([a-z0-9-]+))?.*$/[\4] \2/p' README.md |
        awk '{ purpose = substr($1, 2, length($1) - 2); if (purpose == "") purpose = "ci"; printf "%s", purpose
               for (i = 2; i <= NF; i++) if ($i !~ /^-/) printf " %s", $i; print "" }'
}
# wanted PURPOSE: whether a line of PURPOSE is to be installed.
wanted() {
    [ ${#purposes[@]} -eq 0 ] && return 0
    local p
    for p in "${purposes[@]}"; do
        [ "$p" = "$1" ] && return 0
    done
    return 1
}
packages=()
while read -r purpose names; do
    wanted "$purpose" || continue
    for name in $names; do
        # A path there is a package file of the build, not a name.
        [[ "$name" =~ ^[a-z0-9][a-z0-9+.-]+$ ]] && packages+=("$name")
    done
done < <(lines)
[ ${#packages[@]} -gt 0 ] || { echo "README.md has no package line for: ${purposes[*]:-any purpose}" >&2; exit 1; }
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)
if $list; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "packages: all ${#packages[@]} installed"
    exit 0
fi
as_root=()
if [ "$(id -u)" != 0 ]; then
    command -v sudo >/dev/null || { echo "packages.sh: not root and no sudo: install as root: ${missing[*]}" >&2; exit 1; }
    as_root=(sudo)
fi
echo "installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
