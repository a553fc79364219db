# Shared by the install and package tests: a private scratch folder, failing
# with a message, and a clear word when a tool of the Debian build is missing.
set -euo pipefail

WORK="$(mktemp -d "${TMPDIR:-/tmp}/torvane-package.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
# A home folder of the test's own: rpm keeps its database under the home
# folder (~/.rpmdb), and the player's home stays as it was.
export HOME="$WORK/home"
mkdir -p "$HOME"
# So do the temporary files of the tools the tests run (lintian's among them).
export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR"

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

# skip WHY: the test cannot run here; ctest counts status 77 as skipped.
skip() {
    echo "SKIPPED: $*"
    exit 77
}

# build_deb BUILD VERSION [check]: the build's Debian package, made as the
# deb target makes it (dpkg-buildpackage on a copy of the source, in a
# folder of the scratch folder), without its tests unless "check" is given;
# sets DEB to the package and CHANGES to its .changes.
build_deb() {
    need dpkg-deb dpkg
    need dpkg-buildpackage dpkg-dev
    need dh debhelper
    local arch options=(-DNOCHECK=ON)
    arch="$(dpkg --print-architecture)"
    # The tests' run is most of such a build: on four jobs.
    [ "${3:-}" = check ] && options=(-DNOCHECK=OFF -DJOBS=4)
    source_package "$1" deb "$WORK/out" "${options[@]}"
    expect_eq "$(cd "$WORK/out" && ls -- *.deb)" "torvane_${2}_${arch}.deb" "the package file"
    DEB="$WORK/out/torvane_${2}_${arch}.deb"
    CHANGES="$WORK/out/debian-build/torvane_${2}_${arch}.changes"
}

# source_package BUILD ACTION OUTPUT [-DNAME=VALUE...]: cmake/SourcePackage.cmake
# with the build's settings, on two jobs, its log shown when it fails.
source_package() {
    local build="$1" action="$2" output="$3"
    shift 3
    cmake -DSETTINGS="$build/package/settings.cmake" -DACTION="$action" -DOUTPUT="$output" -DJOBS=2 "$@" \
        -P "$(dirname "${BASH_SOURCE[0]}")/../../cmake/SourcePackage.cmake" >"$WORK/$action.log" 2>&1 ||
        fail "cmake/SourcePackage.cmake $action failed:
$(tail -n 60 "$WORK/$action.log")"
}

# deb_files DEB: the files of a Debian package (not its folders), one
# "MODE /PATH" a line, sorted; the form the other packages' listings take.
deb_files() {
    dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $1, $6 }' | sort
}

# source_copy SOURCE DIR: the source as it stands (tracked files and new
# ones not ignored) copied to DIR and made the one commit of a repository of
# its own; the same names, dates and tree give every copy the same commit.
source_copy() {
    local commit_time
    commit_time="$(git -C "$1" log -1 --format=%ct)"
    mkdir -p "$2"
    (cd "$1" && git ls-files -z --cached --others --exclude-standard |
        tar --null --ignore-failed-read -T - -cf -) | tar -xf - -C "$2"
    commit_at "$2" "$commit_time" "the source as it stands" ||
        fail "could not make a git copy of the source in $2"
}

# commit_at DIR TIME MESSAGE: everything in DIR committed under MESSAGE, in
# a repository made there if DIR is none yet, by a fixed author at TIME
# (seconds since 1970): the same tree and parent at the same time give the
# same commit.
commit_at() {
    (
        cd "$1"
        export GIT_AUTHOR_NAME=torvane GIT_AUTHOR_EMAIL=torvane@torvane.invalid
        export GIT_COMMITTER_NAME=torvane GIT_COMMITTER_EMAIL=torvane@torvane.invalid
        export GIT_AUTHOR_DATE="@$2 +0000" GIT_COMMITTER_DATE="@$2 +0000"
        git -c init.defaultBranch=main init -q . && git add -A &&
            git -c commit.gpgsign=false commit -q -m "$3"
    )
}
