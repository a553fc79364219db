#!/usr/bin/env bash
# Runs the tests that need file permissions to hold as a user that they bind:
# as root (as in CI) under an unprivileged user, otherwise as is. A skip fails.
set -euo pipefail
tests="$1"
filter='AccountsTest.ASaveWithoutWritePermissionFailsAndLeavesTheFile:AccountsTest.AnUnreadableFileStopsTheLoad'
run=("$tests" "--gtest_filter=$filter")
workdir="${TMPDIR:-/tmp}"
if [ "$(id -u)" = 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    # The build folder, and root's TMPDIR (often private), may lie where that
    # user cannot go: run a copy in a folder of the user's own, in the first
    # temporary folder the user may enter and write, and give the user it as
    # TMPDIR for the tests' own folders.
    base=""
    for candidate in "${TMPDIR:-}" /tmp /var/tmp; do
        [ -n "$candidate" ] && [ -d "$candidate" ] || continue
        if "${as_user[@]}" test -w "$candidate" -a -x "$candidate" 2>/dev/null; then
            base="$candidate"
            break
        fi
    done
    [ -n "$base" ] || { echo "FAIL: no temporary folder that user 65534 may write"; exit 1; }
    copy="$(mktemp -d "$base/torvane-unprivileged.XXXXXX")"
    trap 'rm -rf "$copy"' EXIT
    cp "$tests" "$copy/tests"
    mkdir "$copy/tmp"
    chown 65534:65534 "$copy/tmp"
    chmod 755 "$copy"
    workdir="$copy/tmp"
    run=(env TMPDIR="$copy/tmp" "${as_user[@]}" "$copy/tests" "--gtest_filter=$filter")
fi
out="$(cd "$workdir" && "${run[@]}" 2>&1)" || { echo "$out"; exit 1; }
echo "$out"
grep -q "SKIPPED" <<<"$out" && { echo "FAIL: the permission tests were skipped"; exit 1; }
grep -q "\[  PASSED  \] 2 tests" <<<"$out" || { echo "FAIL: the permission tests did not both run"; exit 1; }
