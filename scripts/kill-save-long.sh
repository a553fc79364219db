#!/usr/bin/env bash
# The long run of the kills mid-save: 1000 SIGKILLs (or the number given) at
# random moments of a game that saves many times a second.
#   scripts/kill-save-long.sh [KILLS] [BINARY]     (BINARY defaults to build/torvane)
set -euo pipefail
cd "$(dirname "$0")/.."
kills="${1:-1000}"
binary="${2:-build/torvane}"
[ -x "$binary" ] || { cmake -S . -B build -G Ninja && cmake --build build; }
exec python3 tests/e2e/pty_driver.py kill-save "$binary" --kills "$kills"
