#!/usr/bin/env bash
# Builds TORVANE.EXE, RUN.EXE and the bare DOS program and prints their
# start-up and memory under DOSBox. Extra arguments: the number of starts,
# then DOSBox's cycles setting.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build-dos-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/dos.cmake" \
    -DTORVANE_BENCH=ON -DTORVANE_TESTS=ON >/dev/null
cmake --build "$build" >/dev/null
python3 "$root/bench/dos/start_bench.py" "$build" "$@"
