#!/usr/bin/env bash
# rpmlint, with the settings of packaging/rpm/rpmlint.toml, finds no error
# in the recipe, the source package or the RPM package that rpmbuild -ba makes
# from the dist tarball, and no warning but those the README explains. The
# two commands are the README's, as it prints them for Debian, run where the
# dist target's files lie in build/, and neither may write into the home
# folder.
# Skipped where rpmbuild or rpmlint is not installed.
# Arguments: the build folder, the source folder.
source "$(dirname "$0")/lib.sh"
command -v rpmbuild >/dev/null || skip "rpmbuild is not installed (Debian package rpm)"
command -v rpmlint >/dev/null || skip "rpmlint is not installed (Debian package rpmlint)"
SOURCE="$2"
# readme_line START: the README's one command line that starts with START.
readme_line() {
    local lines
    lines="$(sed -n "s/^ \{4,\}\($1 .*\)/\1/p" "$SOURCE/README.md")"
    [ -n "$lines" ] && [ "$(wc -l <<<"$lines")" = 1 ] || fail "the README has not one line of '$1': '$lines'"
    echo "$lines"
}
build_command="$(readme_line 'rpmbuild -ba --nodeps')"
lint_command="$(readme_line 'HOME="$PWD\/build" rpmlint')"
mkdir -p "$WORK/source/packaging/rpm" "$WORK/tmp"
cp "$SOURCE/packaging/rpm/rpmlint.toml" "$WORK/source/packaging/rpm/"
source_package "$1" dist "$WORK/source/build"
# The build's tests are left out, and a failed build's scripts stay in the
# scratch folder rather than in /var/tmp.
build_command="${build_command/rpmbuild -ba/rpmbuild -ba --without check --define \"_tmppath $WORK/tmp\"}"
(cd "$WORK/source" && eval "$build_command") >"$WORK/rpmbuild.log" 2>&1 || fail "rpmbuild -ba failed:
$(tail -n 40 "$WORK/rpmbuild.log")"
report="$(cd "$WORK/source" && eval "$lint_command" 2>&1)" || fail "rpmlint found errors:
$report"
expect_eq "$(ls -A "$HOME")" "" "what the README's commands wrote into the home folder"
grep -q '2 packages and 1 specfiles checked' <<<"$report" || fail "rpmlint did not check the three: $report"
messages="$(grep -E '^torvane[^ ]*: [EW]: ' <<<"$report" | sort)"
expect_eq "$messages" "$(printf '%s\n' 'torvane.src: W: no-url-tag' 'torvane.x86_64: W: no-manual-page-for-binary torvane' \
    'torvane.x86_64: W: manpage-not-compressed gz /usr/share/man/man6/torvane.6' \
    'torvane.x86_64: W: no-url-tag' 'torvane.x86_64: W: unstripped-binary-or-object /usr/games/torvane' | sort)" \
    "rpmlint's messages"
echo "rpmlint: passed ($(grep -E 'packages and .* checked' <<<"$report"))"
