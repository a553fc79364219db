#!/usr/bin/env bash
# Runs the tests that need file permissions to hold as a user that they bind:
# as root (as in CI) under an unprivileged user, otherwise as is. A skip fails.
set -euo pipefail
tests="$1"
filter='AccountsTest.ASaveWithoutWritePermissionFailsAndLeavesTheFile:AccountsTest.AnUnreadableFileStopsTheLoad'
run=("$tests" "--gtest_filter=$filter")
if [ "$(id -u)" = 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    # The build folder may lie where that user cannot go: run a copy.
    copy="$(mktemp -d)"
    trap 'rm -rf "$copy"' EXIT
    chmod 755 "$copy"
    cp "$tests" "$copy/tests"
    run=("${as_user[@]}" "$copy/tests" "--gtest_filter=$filter")
fi
out="$(cd "${TMPDIR:-/tmp}" && "${run[@]}" 2>&1)" || { echo "$out"; exit 1; }
echo "$out"
grep -q "SKIPPED" <<<"$out" && { echo "FAIL: the permission tests were skipped"; exit 1; }
grep -q "\[  PASSED  \] 2 tests" <<<"$out" || { echo "FAIL: the permission tests did not both run"; exit 1; }
