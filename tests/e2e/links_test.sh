#!/usr/bin/env bash
# A save through a symbolic link, over one of two hard links, and (as root)
# over another user's file keeps the link, both names, and owner, group and
# mode. The pseudo-terminal driver is python3 from the standard library.
set -euo pipefail
exec python3 "$(dirname "$0")/pty_driver.py" links "$1"
