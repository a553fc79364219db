#!/usr/bin/env bash
# The home folder is as it was after the Windows tests: its listing in the
# places Wine writes to outside a prefix (the prefix ~/.wine, its caches,
# and the menu entries, file types, icons and folders of the desktop that
# its menu builder makes, where XDG_DATA_HOME, XDG_CONFIG_HOME and
# XDG_CACHE_HOME put them) is taken before the first Windows test and
# compared after the last. The rest of the home folder is left out: other
# programs on the machine may write there meanwhile.
#   home_test.sh before|after LISTING
set -euo pipefail
step=$1 listing=$2
data="${XDG_DATA_HOME:-$HOME/.local/share}"
config="${XDG_CONFIG_HOME:-$HOME/.config}"
cache="${XDG_CACHE_HOME:-$HOME/.cache}"
places=("$HOME/.wine" "$cache/wine" "$data/wine" "$data/applications" "$data/desktop-directories"
        "$data/icons" "$data/mime" "$config/menus")
list() {
    local place
    for place in "${places[@]}"; do
        if [ -e "$place" ]; then
            find "$place" -printf '%p %y %s %T@\n'
        else
            echo "$place absent"
        fi
    done | sort
}
case "$step" in
    before)
        mkdir -p "$(dirname "$listing")"
        list >"$listing"
        echo "home: $(wc -l <"$listing") entries listed in ${places[*]}"
        ;;
    after)
        [ -f "$listing" ] || { echo "FAIL: no listing from before the Windows tests ($listing)"; exit 1; }
        if ! changes="$(diff "$listing" <(list))"; then
            echo "FAIL: the Windows tests changed the home folder ($HOME):"
            echo "$changes"
            exit 1
        fi
        echo "home: unchanged after the Windows tests ($(wc -l <"$listing") entries)"
        ;;
    *)
        echo "home_test.sh before|after LISTING"
        exit 2
        ;;
esac
