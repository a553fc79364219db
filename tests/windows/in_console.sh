#!/usr/bin/env bash
# Runs a cross-built test program under Wine in a console of its own: Wine's
# console takes the pseudo-terminal that script(1) gives it as its window.
# The program's own output goes to a file, shown once it has ended.
# Usage: in_console.sh WINE_RUN PROGRAM [ARGUMENTS...]
set -u
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
command="$(printf '%q ' "$@") > $(printf '%q' "$log") 2>&1"
TERM=xterm-256color script -qec "$command" /dev/null < /dev/null > /dev/null
status=$?
cat "$log"
exit "$status"
