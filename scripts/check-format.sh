#!/usr/bin/env bash
# Checks that every C++ source follows the checked-in .clang-format; lists
# what it would change and fails if anything. `clang-format -i FILE` fixes it.
set -euo pipefail
cd "$(dirname "$0")/.."
find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
    xargs -0 clang-format --dry-run --Werror
echo "format: clean"
