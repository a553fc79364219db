#!/usr/bin/env bash
# The account file in folders that others may change, at fs.protected_symlinks
# 0 and 1: another user's links, a chain through theirs, their folder link in
# the middle of the way (also swapped during the betting), a second name of a
# link of root's and a group member's link are refused; a second name of a
# private file gets a file of its own and loads as no account (also when
# swapped for their own file after the load); root's own links in the sticky
# folder, also those that user moved in, are refused; root's private files
# stay as they were. Needs root and a writable sysctl
# (as in CI); skips with a message otherwise.
set -euo pipefail
exec python3 "$(dirname "$0")/shared_folder.py" "$1"
