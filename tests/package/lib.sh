# Shared by the install and package tests: a private scratch folder, failing
# with a message, and a clear word when a tool of the Debian build is missing.
set -euo pipefail

WORK="$(mktemp -d "${TMPDIR:-/tmp}/torvane-package.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# need TOOL PACKAGE: the test cannot run without TOOL, which PACKAGE provides.
need() {
    command -v "$1" >/dev/null || fail "$1 is missing: install the Debian package $2"
}

# expect_eq ACTUAL EXPECTED WHAT
expect_eq() {
    [ "$1" = "$2" ] || fail "$3: expected
$2
got
$1"
}
