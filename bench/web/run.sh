#!/usr/bin/env bash
# Builds the web page and the bare page in build-web-bench/ (Release, as the
# page's default build) and prints the web benchmark's table. Arguments: the
# number of page loads of each (default 21) and of keys (default 201).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build-web-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/emscripten.cmake" \
    -DTORVANE_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null
# Debian's python3-selenium is the python of /usr/bin.
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
exec "$python" "$root/bench/web/run.py" "$build/web" "$build/bench-web" "${1:-21}" "${2:-201}"
