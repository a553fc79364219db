#!/usr/bin/env bash
# Builds torvane.exe and the bare console program with MinGW-w64 in Release
# and prints their start-up under Wine. Extra arguments: the number of starts.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build-windows-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTORVANE_BENCH=ON -DTORVANE_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null
python3 "$root/bench/windows/start_bench.py" "$build" "$@"
