#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: whole runs into fuzz/corpus/,
terminal byte streams for the key decoder into fuzz/keys_corpus/.

An input is two bytes (little-endian) giving the number of key bytes, the key
bytes (0xE0 then a scan code is a key without a character), then the random
draws, each taken modulo its bound (13 for a card, 5 for the computer's stake,
2 for the computer's choice at 17 or more) and repeated when they run out.
Card draws: 0..8 deal "1".."9", 9..11 "J" "Q" "K", 12 "A".

A key decoder input is the bytes a terminal sends; 0xFF begins a pause
(nothing arrives for a moment), 0xFF twice is the byte 0xFF.
"""
import os

ALT_1, ALT_N, ALT_M, ALT_PERIOD = 120, 49, 50, 52


def key(*parts):
    out = bytearray()
    for p in parts:
        if isinstance(p, int):
            out += bytes([0xE0, p])
        else:
            out += p.encode("latin-1")
    return bytes(out)


def seed(keys, draws=b""):
    return len(keys).to_bytes(2, "little") + keys + bytes(draws)


SEEDS = {
    # Title, then "x" at the menu.
    "menu-exit": seed(key("kx")),
    # Alt+1 at the menu acts as "x"; keys without a character on the title first.
    "menu-alt-exit": seed(key(72, ALT_1)),
    # A new account, one hand lost to a bust, then "x" while betting.
    "new-bust-then-exit": seed(key("k1ab\r", "8884", "444", "k", "x"), [2, 12, 12, 12]),
    # A new account, the player stands at once; the computer plays out alone.
    "new-stand": seed(key("k1ab\r", "84", "2", "k", "x"), [0, 6, 9, 3, 1, 0]),
    # Alt+N, Alt+M and Alt+period as "1", "2" and "4" in the menu, betting and a hand.
    "alt-keys": seed(key("k", ALT_N, "q\r", "8", ALT_PERIOD, ALT_PERIOD, ALT_M, "k", "x"), [4, 3, 5, 7]),
    # Refused names: empty, nine characters, "x", one with '/'; then "X" is taken.
    "new-refused-names": seed(key("k1", "\r", "abcdefghi\r", "x\r", "a/b\r", "X\r", "84", "2", "k", "x")),
    # Loading: unknown names, a name through '/', the directory d.dat, then a.dat.
    "load-ordinary": seed(key("k2", "nobody\r", "../w/a\r", "d\r", "a\r", "8884", "2", "k", "x"), [1, 5, 8, 2]),
    # A load name of 254 characters with Backspace and keys without a character in it.
    "load-long-name": seed(key("k2", "y" * 200, 75, "\b\b", "z" * 60, "\r", "x\r")),
    # A file of 5 bytes: "Read past end of file".
    "load-short": seed(key("k2s\r")),
    # A long file whose computer holds 40: stakes below 50, the next save cuts it to 8 bytes.
    "load-long-low-computer": seed(key("k2l\r", "84", "2", "k", "84", "444", "k", "x"), [3, 6, 6, 0, 1]),
    # Negative money and a computer that holds 5: the player cannot raise.
    "load-negative": seed(key("k2n\r", "8888", "4", "2", "x")),
    # A computer with nothing stakes nothing; its loss ends the match with "win".
    "load-broke-computer": seed(key("k2z\r", "84", "2", "k"), [5, 12, 2, 12, 12]),
    # Money at the top of the range: a win's payment is a range error.
    "load-top-of-range": seed(key("k2m\r", "888884", "2", "k"), [4, 12, 9, 8, 0]),
    # A new account named like the directory d.dat: the save fails, "Access denied".
    "new-save-on-directory": seed(key("k1d\r", "84")),
    # A whole match lost: every card an "A", so the player's second card busts.
    "match-lost": seed(key("k1ab\r", "888884" "4" "k" * 1) * 1 + key("888884" "4" "k") * 19, [12]),
    # A hand left with "x" while it is played: the file keeps the hand's start.
    "exit-in-hand": seed(key("k1ab\r", "84", "x"), [1, 2, 3]),
    # Loading k.dat, a symbolic link to keep/k.dat, two hands: each save
    # replaces the link's target, and the link stays.
    "load-symlink": seed(key("k2k\r", "84", "2", "k", "84", "2", "k", "x"), [0, 6, 9, 3, 1, 0]),
    # Loading h.dat, which has a second name h2.dat: in a folder of the
    # game's own the save rewrites the file in place, so that both names keep
    # one file; in the shared folder (files in memory) it loads as no account.
    "load-hard-link": seed(key("k2h\r", "84", "2", "k", "x"), [2, 5, 8, 1]),
    # The same file loaded by its second name.
    "load-hard-link-second-name": seed(key("k2h2\r", "84", "444", "k", "x"), [4, 3, 6, 2]),
    # Another user's link o.dat: refused in the shared folder (files in
    # memory), followed like k.dat in a folder of the game's own (on the disk).
    "load-others-link": seed(key("k2o\r", "84", "2", "k", "x"), [0, 6, 9, 3, 1, 0]),
    # A new account of that link's name: the first save is refused or followed.
    "new-save-on-others-link": seed(key("k1o\r", "84", "2", "k", "x"), [2, 5, 8, 1]),
    # The player's chain c.dat -> keep/next -> keep/k.dat: followed to its end.
    "load-chain": seed(key("k2c\r", "84", "2", "k", "x"), [0, 6, 9, 3, 1, 0]),
    # A chain through another's link, x.dat -> hop -> keep/k.dat, and a link
    # through another's folder link, y.dat -> nd/k.dat with nd -> keep: refused
    # in the shared folder, followed on the disk.
    "load-others-chain": seed(key("k2x\r", "84", "2", "k", "x"), [0, 6, 9, 3, 1, 0]),
    "new-save-on-middle-link": seed(key("k1y\r", "84", "2", "k", "x"), [2, 5, 8, 1]),
    # The player's link t.dat to another user's file tf: refused in the shared
    # folder, followed on the disk.
    "load-link-to-others-file": seed(key("k2t\r", "84", "2", "k", "x"), [0, 6, 9, 3, 1, 0]),
}

ESC, PAUSE = b"\x1b", b"\xff"

KEY_SEEDS = {
    # The keypad in application mode: 8, 2, 4, digits and Enter at a prompt.
    "keypad": ESC + b"Ox" + ESC + b"Or" + ESC + b"Ot" + ESC + b"Oq" + ESC + b"Op" + ESC + b"OM",
    # Cursor keys in both modes, Home and End in every form, Shift+Tab.
    "cursor": ESC + b"[A" + ESC + b"OB" + ESC + b"[H" + ESC + b"OF" + ESC + b"[1~" + ESC + b"[8~"
    + ESC + b"[Z",
    # Function keys: SS3, vt220 and the Linux console's, then typed letters.
    "function": ESC + b"OP" + ESC + b"[11~" + ESC + b"[24~" + ESC + b"[[A" + ESC + b"[[E" + b"ab",
    # xterm's modified keys, a sequence that names no key, and Alt+q.
    "modified": ESC + b"[1;5A" + ESC + b"[1;2P" + ESC + b"[3;5~" + ESC + b"[99;9~" + ESC + b"q",
    # Cut short: Esc alone, ESC [ then a pause, ESC [ 1 ; then Enter, a
    # sequence broken by the next key's Esc, and Esc at the end.
    "cut-short": ESC + PAUSE + b"x" + ESC + b"[" + PAUSE + b"A" + ESC + b"[1;\r" + ESC + b"[1"
    + ESC + b"[B" + ESC,
}


def write(folder, seeds):
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), folder)
    os.makedirs(here, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)
    print(f"{len(seeds)} seeds in {here}")


if __name__ == "__main__":
    write("corpus", SEEDS)
    write("keys_corpus", KEY_SEEDS)
