#!/usr/bin/env bash
# Several games at once on one account in one folder, saving hand after hand
# while the account file is read as often as possible: every read finds a
# whole save and every game ends by its own keys with status 0.
# The pseudo-terminal driver is python3 from the standard library.
set -euo pipefail
exec python3 "$(dirname "$0")/pty_driver.py" together "$1" --games 4
