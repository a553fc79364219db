#!/usr/bin/env bash
# The game is built hardened: a position-independent executable, its
# relocations read-only after start-up and bound at once, the stack protector
# and the fortified libc functions in use. Checked from the ELF headers and
# symbols with readelf, and also with hardening-check where it is installed.
# Argument: the built game.
source "$(dirname "$0")/lib.sh"
GAME="$1"
need readelf binutils

readelf -h "$GAME" | grep -Eq 'Type:[[:space:]]+DYN' || fail "not a position-independent executable"
dynamic="$(readelf -d "$GAME")"
grep -Eq 'FLAGS_1.*PIE' <<<"$dynamic" || fail "no PIE flag in the dynamic section"
grep -Eq 'BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" || fail "relocations are not bound at start-up (no BIND_NOW)"
readelf -lW "$GAME" | grep -q GNU_RELRO || fail "no read-only relocations (no GNU_RELRO segment)"
symbols="$(readelf --dyn-syms -W "$GAME")"
grep -q ' __stack_chk_fail' <<<"$symbols" || fail "the stack protector is not used (no __stack_chk_fail)"
grep -Eq ' __[a-z_]+_chk(@|$)' <<<"$symbols" || fail "no fortified libc function is used (no __*_chk)"

if command -v hardening-check >/dev/null; then
    # The control-flow marking is left out of the check: Debian 12's C start
    # files (Scrt1.o, crti.o, crtn.o, libc_nonshared.a), which every program
    # links, are built without it, so the linker cannot mark the program as a
    # whole, although the game's own code carries it (-fcf-protection).
    hardening-check --nocfprotection "$GAME" >"$WORK/report" ||
        fail "hardening-check:
$(cat "$WORK/report")"
    cat "$WORK/report"
else
    echo "hardening-check is not installed (Debian package devscripts): readelf only"
fi
echo "hardening: passed"
