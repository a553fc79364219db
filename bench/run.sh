#!/usr/bin/env bash
# Builds torvane and its benchmark in Release and prints the table of figures.
# Extra arguments go to the benchmark (Google Benchmark's --benchmark_* flags).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORVANE_BENCH=ON \
    -DTORVANE_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null
"$build/bench/torvane_bench" "$@"
