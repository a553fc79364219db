#!/usr/bin/env bash
# Kills mid-save: the real game, saving at the start of every hand many times a
# second, is killed with SIGKILL at 200 random moments; after each kill the
# account file is absent or 8 bytes of a state the game could have saved.
# The pseudo-terminal driver is python3 from the standard library.
set -euo pipefail
exec python3 "$(dirname "$0")/pty_driver.py" kill-save "$1" --kills "${TORVANE_KILLS:-200}"
