#!/usr/bin/env bash
# Checks that every released section of CHANGELOG.md ("## [VERSION] - DATE")
# still reads as it did in the commit that gave it its version: a release's
# entry is frozen, and what changes later goes under "Unreleased".
set -euo pipefail
cd "$(dirname "$0")/.."
git rev-parse --git-dir >/dev/null 2>&1 || { echo "changelog: no git checkout, nothing to compare"; exit 0; }

# section FILE VERSION: the lines of VERSION's section, its heading included.
section() {
    awk -v heading="## [$2] - " '
        index($0, heading) == 1 { inside = 1; print; next }
        inside && /^## / { exit }
        inside { print }' "$1"
}

failed=0
versions="$(sed -n 's/^## \[\([0-9][^]]*\)\] - .*/\1/p' CHANGELOG.md)"
for version in $versions; do
    cut="$(git log --reverse --format=%H -S"## [$version] - " -- CHANGELOG.md | head -n 1)"
    if [ -z "$cut" ]; then
        echo "changelog: $version has no commit that set it in this history (a shallow clone?)"
        continue
    fi
    if ! changes="$(diff -u <(git show "$cut:CHANGELOG.md" | section /dev/stdin "$version") \
        <(section CHANGELOG.md "$version"))"; then
        echo "changelog: the section of $version changed after ${cut:0:12} set its version:"
        echo "$changes"
        failed=1
    fi
done
[ "$failed" = 0 ] || { echo "changelog: put later changes under Unreleased"; exit 1; }
echo "changelog: every released section as it was cut ($(echo $versions | tr ' ' ','))"
