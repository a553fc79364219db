#!/usr/bin/env bash
# scripts/packages.sh reads the README's package lines by purpose: a line's
# purpose is the word after its "#", a line without one serves CI, options
# and package files are no names, and the older form "sudo apt install" is
# read as well, so that a line added in it is still installed by CI. Run on
# a README of the test's own, with --list, which installs nothing.
# Argument: the source folder.
source "$(dirname "$0")/lib.sh"
mkdir -p "$WORK/repo/scripts"
cp "$1/scripts/packages.sh" "$WORK/repo/scripts/"
cat >"$WORK/repo/README.md" <<'README'
# A README

    bash scripts/packages.sh play && make

    sudo apt-get install --no-install-recommends cmake g++  # play
    sudo apt-get install --no-install-recommends tmux g++ python3  # test: the end-to-end tests
    sudo apt-get install --no-install-recommends wine64  # windows
    sudo apt install dosbox g++-multilib
    sudo apt install ./build/torvane_*.deb

Not a package line: sudo apt-get install --no-install-recommends nothing  # play
README
list() { (cd "$WORK" && bash repo/scripts/packages.sh --list "$@" | tr '\n' ' '); }
expect_eq "$(list play)" "cmake g++ " "the lines for playing"
expect_eq "$(list test)" "cmake g++ python3 tmux " "the lines for the tests, with playing's"
expect_eq "$(list windows)" "wine64 " "the lines for Windows"
expect_eq "$(list ci)" "dosbox g++-multilib " "the lines without a purpose"
expect_eq "$(list)" "cmake dosbox g++ g++-multilib python3 tmux wine64 " "every line, as CI installs them"
(cd "$WORK" && bash repo/scripts/packages.sh --list web) >"$WORK/web.out" 2>&1 && fail "a purpose without lines was taken"
grep -q "no package line for: web" "$WORK/web.out" || fail "no word for a purpose without lines: $(cat "$WORK/web.out")"

# This README: playing needs the game's build, the tests their tools.
real="$(bash "$1/scripts/packages.sh" --list test | tr '\n' ' ')"
for name in cmake ninja-build g++ libncurses-dev googletest tmux build-essential debhelper lintian rpm rpmlint makepkg xterm; do
    [[ " $real" = *" $name "* ]] || fail "the README's lines for the tests do not install $name"
done
echo "lines: passed"
