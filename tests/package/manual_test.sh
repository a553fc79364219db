#!/usr/bin/env bash
# The manual page torvane(6) formats without a single warning and names
# itself in its NAME section, as the manual's index reads it.
# Argument: the source folder.
source "$(dirname "$0")/lib.sh"
PAGE="$1/man/torvane.6"
need groff groff-base
need lexgrog man-db

groff -ww -z -man "$PAGE" 2>"$WORK/warnings" || fail "groff failed on $PAGE"
[ ! -s "$WORK/warnings" ] || fail "groff warns about $PAGE:
$(cat "$WORK/warnings")"
expect_eq "$(lexgrog "$PAGE")" "$PAGE: \"torvane - a game of twenty-one against the computer on a text terminal\"" \
    "the page's NAME entry"
echo "manual: passed"
