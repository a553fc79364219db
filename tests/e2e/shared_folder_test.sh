#!/usr/bin/env bash
# The account file in a sticky folder that everyone may write: another
# user's links are refused, a second name of a private file gets a file of
# its own, the player's own link is followed, and root's private files stay
# as they were. Needs root (as in CI); skips with a message otherwise.
set -euo pipefail
exec python3 "$(dirname "$0")/shared_folder.py" "$1"
