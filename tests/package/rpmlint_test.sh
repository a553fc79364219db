#!/usr/bin/env bash
# rpmlint, with the settings of packaging/rpm/rpmlint.toml, finds no error
# in the recipe, the source package or the RPM package that rpmbuild -ba makes
# from the dist tarball, and no warning but those the README explains.
# Skipped where rpmbuild or rpmlint is not installed.
# Arguments: the build folder, the source folder.
source "$(dirname "$0")/lib.sh"
command -v rpmbuild >/dev/null || skip "rpmbuild is not installed (Debian package rpm)"
command -v rpmlint >/dev/null || skip "rpmlint is not installed (Debian package rpmlint)"
mkdir -p "$WORK/rpmdb" "$WORK/tmp"
source_package "$1" dist "$WORK/rpm"
# The packager's command on Debian, as the README gives it, with rpm's
# folders, database and temporary files in the scratch folder.
(cd "$WORK" && rpmbuild -ba --nodeps --define "_sourcedir $WORK/rpm" --define "_topdir $WORK/rpmbuild" \
    --define "_dbpath $WORK/rpmdb" --define "_tmppath $WORK/tmp" --without check rpm/torvane.spec) \
    >"$WORK/rpmbuild.log" 2>&1 || fail "rpmbuild -ba failed:
$(tail -n 40 "$WORK/rpmbuild.log")"
report="$(cd "$WORK" && rpmlint -c "$2/packaging/rpm/rpmlint.toml" rpm/torvane.spec rpmbuild/SRPMS/*.rpm rpmbuild/RPMS/*/*.rpm 2>&1)" ||
    fail "rpmlint found errors:
$report"
grep -q '2 packages and 1 specfiles checked' <<<"$report" || fail "rpmlint did not check the three: $report"
messages="$(grep -E '^torvane[^ ]*: [EW]: ' <<<"$report" | sort)"
expect_eq "$messages" "$(printf '%s\n' 'torvane.src: W: no-url-tag' 'torvane.x86_64: W: no-manual-page-for-binary torvane' \
    'torvane.x86_64: W: manpage-not-compressed gz /usr/share/man/man6/torvane.6' \
    'torvane.x86_64: W: no-url-tag' 'torvane.x86_64: W: unstripped-binary-or-object /usr/games/torvane' | sort)" \
    "rpmlint's messages"
echo "rpmlint: passed ($(grep -E 'packages and .* checked' <<<"$report"))"
