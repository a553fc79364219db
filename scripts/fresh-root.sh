#!/usr/bin/env bash
# The README's two commands on a new Debian 12 that has only what they
# install, as a newcomer would run them: twice, each time in a fresh system
# root made with debootstrap (bookworm with Debian's updates and security
# suites, nothing added), first as root, then as an ordinary user who has
# sudo (which a new root lacks: it is the one package added there, with a
# NOPASSWD line). scripts/readme-commands.sh runs the commands in the root
# through chroot with a clean environment; tmux runs here. The tests must
# leave nothing behind where a user's files live: the places below are
# listed before the test command and after it plus one more run of the
# tests, and any new entry fails the run.
#   fresh-root.sh FOLDER   (as root; the roots are made in FOLDER and removed)
# The base root, as debootstrap makes it, is kept as a tarball between runs
# (TORVANE_ROOT_CACHE, by default /var/cache/torvane/bookworm-root.tar.gz)
# and made when it is missing; remove it to have it made anew.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 1 ] || { echo "usage: fresh-root.sh FOLDER" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "fresh-root.sh makes system roots and mounts in them: run it as root" >&2; exit 1; }
for tool in debootstrap tmux git chroot; do
    command -v "$tool" >/dev/null || { echo "fresh-root.sh needs $tool" >&2; exit 1; }
done
work="$(mkdir -p "$1" && cd "$1" && pwd -P)"
cache="${TORVANE_ROOT_CACHE:-/var/cache/torvane/bookworm-root.tar.gz}"
suite=bookworm

# The machine's Debian mirror for SUITE (and for SUITE-security), from its
# apt sources in either form; Debian's own where they name none.
# mirror SUITE DEFAULT
mirror() {
    local found
    found="$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        awk -v s="$1" '$1 == "deb" { for (i = 2; i < NF; i++) if ($i !~ /^\[/ && $i ~ /^https?:/ && $(i + 1) == s) { print $i; exit } }')"
    if [ -z "$found" ]; then
        found="$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk -v s="$1" '
            /^$/ { if (ok && uri) { print uri; exit } ok = 0; uri = "" }
            /^URIs:/ { uri = $2 }
            /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == s) ok = 1 }
            END { if (ok && uri) print uri }' | head -n 1)"
    fi
    echo "${found:-$2}"
}
archive="$(mirror "$suite" http://deb.debian.org/debian)"
security="$(mirror "$suite-security" http://deb.debian.org/debian-security)"
case "$archive$security" in *[!A-Za-z0-9:/._~-]*) echo "unexpected mirror address: $archive $security" >&2; exit 1 ;; esac

root=""
# teardown: ends what still runs in the root, unmounts it and removes it.
# Nothing is removed while anything is still mounted there.
teardown() {
    [ -n "$root" ] && [ -d "$root" ] || return 0
    local pid mounts
    for pid in /proc/[0-9]*; do
        [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ] && kill -KILL "${pid#/proc/}" 2>/dev/null || true
    done
    mounts="$(awk -v r="$root" 'index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r)"
    for m in $mounts; do
        umount "$m" 2>/dev/null || umount -l "$m"
    done
    if awk -v r="$root" 'index($5, r "/") == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; then
        echo "fresh-root.sh: still mounted under $root; it is left in place" >&2
        return 1
    fi
    rm -rf --one-file-system "$root"
    root=""
}
# fresh ROOT: ROOT made anew, empty, as the root that teardown removes; what
# an earlier run left there is ended, unmounted and removed first.
fresh() {
    root="$1"
    teardown || exit 1
    root="$1"
    mkdir -p "$root"
}
trap 'teardown' EXIT
trap 'exit 130' INT TERM

# The base root: debootstrap's bookworm, kept as a tarball.
if [ ! -s "$cache" ]; then
    echo "== making the base root ($suite from $archive) into $cache"
    started="$(date +%s)"
    # teardown removes it also when debootstrap fails, with what it mounted.
    fresh "$work/base"
    debootstrap "$suite" "$root" "$archive" >"$work/debootstrap.log" 2>&1 ||
        { tail -n 30 "$work/debootstrap.log"; exit 1; }
    mkdir -p "$(dirname "$cache")"
    tar --numeric-owner -C "$root" -czf "$cache.$$.part" . || { rm -f "$cache.$$.part"; exit 1; }
    mv "$cache.$$.part" "$cache"
    teardown
    echo "-- the base root took $(($(date +%s) - started)) s ($(du -h "$cache" | cut -f1))"
fi

# in_root COMMAND...: COMMAND as root in the root, with a clean environment.
in_root() {
    chroot "$root" env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        DEBIAN_FRONTEND=noninteractive "$@"
}

# apt_in_root ARGS...: apt-get in the root, up to three tries of at most 10
# minutes each: a mirror, or a proxy before it, can stall a download with
# the connection left open, where apt-get would wait for ever.
apt_in_root() {
    local try
    for try in 1 2 3; do
        in_root timeout 600 apt-get -q -o Acquire::http::Timeout=60 "$@" && return 0
        echo "-- apt-get $* failed or stalled (try $try of 3)"
    done
    return 1
}

# make_root NAME: a fresh root in FOLDER/NAME from the base root, with
# Debian's updates and security suites, upgraded, its system folders bound
# and a /dev/shm of its own.
make_root() {
    fresh "$work/$1"
    tar --numeric-owner -C "$root" -xzf "$cache"
    cat >"$root/etc/apt/sources.list" <<EOF
deb $archive $suite main
deb $archive $suite-updates main
deb $security $suite-security main
EOF
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    local dir
    for dir in proc sys dev dev/pts; do
        mount --bind "/$dir" "$root/$dir"
        # Mounts made below the bound folders stay there, not on the machine's.
        mount --make-private "$root/$dir"
    done
    mount -t tmpfs -o nosuid,nodev,mode=1777 tmpfs "$root/dev/shm"
    apt_in_root update >"$work/$1-upgrade.log" 2>&1 &&
        apt_in_root -y upgrade >>"$work/$1-upgrade.log" 2>&1 &&
        apt_in_root clean >>"$work/$1-upgrade.log" 2>&1 ||
        { tail -n 30 "$work/$1-upgrade.log"; exit 1; }
}

# The places where a user's files live, as the root has them; the folder of
# the clones aside, and the X server's socket folders.
# listing HOME FOLDER: every path below those places, one a line, sorted.
listing() {
    local place
    for place in "$1" /tmp /var/tmp /run /dev/shm /home /nonexistent; do
        [ -e "$root$place" ] || { echo "$place (missing)"; continue; }
        (cd "$root" && find ".$place" -path ".$2" -prune -o \
            \( -path './tmp/.X11-unix' -o -path './tmp/.ICE-unix' -o -path './tmp/.XIM-unix' \
               -o -path './tmp/.font-unix' \) -prune -o -print) | cut -c2-
    done | sort -u
}

# pass NAME [USER]: the README's two commands in a fresh root, as root or as USER.
pass() {
    local name="$1" user="${2:-}" started home folder as=()
    started="$(date +%s)"
    echo "== a fresh Debian 12 root, as ${user:-root}"
    make_root "$name"
    home=/root
    if [ -n "$user" ]; then
        apt_in_root install -y --no-install-recommends sudo >"$work/$name-sudo.log" 2>&1 &&
            apt_in_root clean >>"$work/$name-sudo.log" 2>&1 || { tail -n 30 "$work/$name-sudo.log"; exit 1; }
        in_root useradd --create-home --shell /bin/bash "$user"
        echo "$user ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$user"
        chmod 0440 "$root/etc/sudoers.d/$user"
        home="/home/$user"
        as=(--user "$user")
    fi
    echo "-- the root took $(($(date +%s) - started)) s"
    folder="$home/torvane"
    bash scripts/readme-commands.sh --root "$root" "${as[@]}" "$folder" play
    listing "$home" "$folder" >"$work/$name-before"
    # Files left behind are listed also when a test failed.
    local failed=0 left
    bash scripts/readme-commands.sh --root "$root" "${as[@]}" "$folder" test again || failed=1
    listing "$home" "$folder" >"$work/$name-after"
    left="$(comm -13 "$work/$name-before" "$work/$name-after")"
    if [ -n "$left" ]; then
        echo "the tests left these behind in the fresh root:"
        echo "$left"
        failed=1
    fi
    # Nor do they write into the source tree, outside the build folder.
    left="$(git -c safe.directory="$root$folder/test" -C "$root$folder/test" status --porcelain --ignored \
        --untracked-files=all)" || { echo "git status failed in $folder/test"; exit 1; }
    left="$(grep -v '^!! build/' <<<"$left" || true)"
    if [ -n "$left" ]; then
        echo "the tests wrote into the source tree of $folder/test:"
        echo "$left"
        failed=1
    fi
    [ "$failed" = 0 ] || exit 1
    echo "-- nothing new in $home (but $folder), /tmp, /var/tmp, /run, /dev/shm, /home, /nonexistent, nor in the source"
    teardown
    echo "-- the root as ${user:-root} took $(($(date +%s) - started)) s in all"
}

pass root
pass user player
echo "== the README's two commands passed in fresh roots, as root and as a user with sudo"
