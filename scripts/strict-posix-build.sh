#!/usr/bin/env bash
# Builds the game with clang++ and libc++ in strict POSIX mode: _GNU_SOURCE,
# which the compiler defines for C++ by itself, is taken away, so a source
# that uses an extension of glibc without asking for it (dladdr without
# _GNU_SOURCE) fails to build. Warnings fail it too. The game is then run
# without a terminal, which it must refuse with status 1.
#   scripts/strict-posix-build.sh [BUILD_FOLDER]      (default build-posix)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-posix}"
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTORVANE_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-stdlib=libc++ -U_GNU_SOURCE -D_POSIX_C_SOURCE=200809L -Werror" \
    -DCMAKE_EXE_LINKER_FLAGS="-stdlib=libc++"
cmake --build "$build"
status=0
setsid -w "$build/torvane" </dev/null >/dev/null 2>"$build/no-terminal.err" || status=$?
if [ "$status" != 1 ] || ! grep -q '^torvane: no terminal' "$build/no-terminal.err"; then
    echo "the strict POSIX build ran wrongly without a terminal (status $status): $(cat "$build/no-terminal.err")"
    exit 1
fi
echo "strict POSIX build: passed (libc++, no _GNU_SOURCE)"
