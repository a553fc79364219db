"""End-to-end tests of TORVANE.EXE under DOSBox: one table of cases, each a
keys file (and files in the folder beforehand), run through RUN.EXE, then
checked on the screen dumped from video memory, the folder's files, the
standard output and the exit status (ERRORLEVEL).

    python3 dos_test.py BUILD_DIR CASE     runs one case
    python3 dos_test.py --list             names the cases"""

import os
import struct
import sys

# dosbox.py's byte code is not written beside it, into the source tree.
sys.dont_write_bytecode = True
import dosbox  # noqa: E402

TITLE = b" "  # any key at the title screen
MENU_ROWS = ["1: NEW GAME", "2: LOAD GAME", "x: EXIT"]
STOP_STATUS = 217
CTRL_C_STATUS = 130


def account(*values):
    return struct.pack("<4h", *values)


def values_of(data):
    return struct.unpack("<4h", data)


def extended(scan_code):
    return b"\0" + bytes([scan_code])


def report_lines(run):
    """The run-time stop's report from standard output, in DOS line ends."""
    text = run.output.decode("latin-1")
    assert text.endswith("\r\n\r\n"), f"the report does not end in an empty line: {text!r}"
    assert "\n" not in text.replace("\r\n", ""), f"a line end without CR: {text!r}"
    return text.split("\r\n")[:-2]


def expect_report(run, message, routines):
    lines = report_lines(run)
    assert lines[0].startswith("An unhandled exception occurred at 0x") and lines[0].endswith(" :"), lines
    location = lines[0][len("An unhandled exception occurred at 0x"):-2]
    assert len(location) == 8 and all(c in "0123456789ABCDEF" for c in location), lines[0]
    assert lines[1] == message, lines
    frames = lines[2:]
    assert frames and frames[0].startswith(f"  ${location}"), lines
    named = [f.split("  ", 2)[2] for f in frames if f.count("  ") >= 2]
    for routine in routines:
        assert any(routine in name for name in named), f"no frame names {routine}: {frames}"
    assert run.status == STOP_STATUS, run.status


def expect_rows(run, expected):
    """`expected` maps a row (from 1) to the text it shows, blanks after it."""
    rows = run.rows()
    for row, text in expected.items():
        assert rows[row - 1].rstrip() == text, f"row {row}: {rows[row - 1].rstrip()!r} != {text!r}"


def expect_ended(run, status, cursor_row):
    assert run.how == 0, f"not an exit of its own: {run.how}"
    assert run.status == status, f"status {run.status}, expected {status}"
    assert run.vectors == "kept", "the Ctrl-C and Ctrl-Break vectors were not restored"
    assert run.cursor == (1, cursor_row), f"cursor {run.cursor}, expected (1, {cursor_row})"


def betting_rows(name, player, bet):
    return {1: f"{name}: {player} BET: {bet}".ljust(49) + "x: EXIT TO SYSTEM",
            2: " " * 49 + "8: ADD THE BET", 3: " " * 49 + "2: CUT DOWN THE BET"}


def expect_computer_stake(run, total, row=13):
    """The computer's stake is random: 10 to 50 in tens, taken from its money."""
    line = run.rows()[row - 1].rstrip()
    assert line.startswith("computer: "), line
    money, stake = line[len("computer: "):].split(" BET: ")
    assert int(stake) in (10, 20, 30, 40, 50) and int(money) + int(stake) == total, line
    return int(stake)


# --- The cases ---------------------------------------------------------------

def title(run):
    # The last screen stays with DOS's prompt below it: the title uses row 25,
    # so the screen went up one row.
    expect_rows(run, {9: " " * 34 + "BUILD BY", 11: " " * 31 + "vedrin_3306_qx",
                      24: " " * 24 + "Press any key to continue...", 25: ""})
    assert run.rows()[0].strip() == ""  # "TORVANE" went up with the screen
    expect_ended(run, STOP_STATUS, 25)
    expect_report(run, "Read past end of file", ["read_key()", "PROGRAM()"])
    assert run.files == {}


def menu(run):
    expect_rows(run, {1: MENU_ROWS[0], 2: MENU_ROWS[1], 3: MENU_ROWS[2], 4: ""})
    expect_ended(run, 0, 4)
    assert run.output == b"" and run.files == {}


def new_account_and_betting(run):
    expect_rows(run, betting_rows("ann", 980, 20))
    expect_computer_stake(run, 1000)
    expect_ended(run, 0, 14)
    assert run.output == b""
    assert run.files == {}, "a file before the first hand"


def hand_and_its_save(run):
    rows = run.rows()
    expect_rows(run, {1: "ann: 990 BET: 10".ljust(49) + "x: EXIT TO SYSTEM",
                      2: " " * 49 + "4: CALL CARD", 3: " " * 49 + "2: STOP CALL CARDS"})
    stake = expect_computer_stake(run, 1000)
    assert rows[6].strip() != "", "no card for the player"  # row 7
    assert set(run.files) == {"ANN.DAT"}, run.files
    assert values_of(run.files["ANN.DAT"]) == (990, 1000 - stake, 10, stake)
    assert run.status == 0 and run.vectors == "kept"


def load(run):
    expect_rows(run, betting_rows("ann", 490, 10))
    expect_computer_stake(run, 700)
    expect_ended(run, 0, 14)
    assert run.files == {"ANN.DAT": account(500, 700, 0, 0)}, "the load changed the file"


def short_file(data):
    """A load of an account file of `data`, too short: the stop, the file kept."""
    def check(run):
        expect_rows(run, {1: "Input account: ann", 2: "IF account=x then EXIT"})
        expect_ended(run, STOP_STATUS, 3)
        expect_report(run, "Read past end of file", ["LOADGAME()", "PROGRAM()"])
        assert run.files == {"ANN.DAT": data}, run.files
    return check


def range_stop(run):
    # Whoever wins the hand is paid past 32767: the stop comes from the
    # settlement, before the player can stand.
    expect_report(run, "Range check error", ["store(short&, int)", "JUDGE", "PLAY()"])
    assert run.rows()[0].startswith("ann: 32757 BET: 10 "), run.rows()[0]
    expect_rows(run, {2: " " * 49 + "4: CALL CARD"})
    assert run.vectors == "kept" and run.how == 0
    assert values_of(run.files["ANN.DAT"])[0] == 32757


def extended_keys(run):
    # A key without a character reads as 0, then its scan code: in the name,
    # Left, Alt-R, Ctrl-2 (0 and 3, no Ctrl-C) and F12 are no characters and
    # are not typed; in the betting, Up and Down are read as 0 and "H", 0
    # and "P", which bet nothing. Alt-1 at the menu reads as 0, then "x" (its
    # scan code 120), which ends the program: the two reads of one key.
    expect_rows(run, betting_rows("ann", 990, 10))
    expect_ended(run, 0, 14)
    assert run.files == {}, run.files


def alt_key_at_menu(run):
    expect_rows(run, {1: MENU_ROWS[0], 3: MENU_ROWS[2]})
    expect_ended(run, 0, 4)
    assert run.files == {}, run.files


def refused_names(run):
    # Devices, a dot, invalid characters, control characters (DEL, which
    # Ctrl+Backspace types, Esc, Tab, Ctrl-A) and a name over 8 are refused
    # at the prompt, which comes back; "ann" is taken.
    expect_rows(run, betting_rows("ann", 1000, 0))
    expect_ended(run, 0, 14)
    assert run.files == {}, run.files


def name_cut_to_8_3(run):
    # "annabelle" would be ANNABELL.DAT to DOS: not found, the prompt again.
    expect_rows(run, {1: "Input account: x", 2: "IF account=x then EXIT"})
    expect_ended(run, 0, 3)
    assert run.files == {"ANNABELL.DAT": account(500, 700, 0, 0)}


def ctrl_c_at_prompt(run):
    expect_rows(run, {1: "Input account: (length<=8)(account <> x)an"})
    expect_ended(run, CTRL_C_STATUS, 2)
    assert run.output == b"" and run.files == {}


def ctrl_c_in_hand(run):
    # The save at the start of the hand is whole; Ctrl-C then ends at once.
    expect_rows(run, {2: " " * 49 + "4: CALL CARD"})
    assert run.status == CTRL_C_STATUS and run.vectors == "kept"
    assert values_of(run.files["ANN.DAT"])[0] == 990 and len(run.files["ANN.DAT"]) == 8


def interrupted_at_prompt(run):
    # Raised at the fourth key read, as DOS raises int 23h when it finds a
    # Ctrl-C and the BIOS int 1Bh for Ctrl-Break: the game ends with 130
    # before it takes the key of that read, the "n".
    expect_rows(run, {1: "Input account: (length<=8)(account <> x)a"})
    expect_ended(run, CTRL_C_STATUS, 2)
    assert run.files == {}


def ctrl_c_at_prompt_int23(run):
    # From inside DOS's int 23h: its handler ends the game and never
    # returns, for DOS would make the read wait for another key.
    interrupted_at_prompt(run)
    assert run.returns == 0, "the Ctrl-C handler returned to DOS while the game waited for a key"


def ctrl_break_at_prompt(run):
    # The BIOS's int 1Bh comes from the keyboard's interrupt: its handler
    # only marks it; the read that follows ends the game.
    interrupted_at_prompt(run)
    assert run.returns == 1


def interrupted_in_save(run):
    # Raised at the save's first write to a file: the save finishes (the
    # whole file, no temporary left), then the game ends at its next key
    # read, the hand's, with 130.
    assert set(run.files) == {"ANN.DAT"}, run.files
    values = values_of(run.files["ANN.DAT"])
    assert values[0] == 990 and values[2] == 10 and values[1] + values[3] == 1000, values
    expect_rows(run, {2: " " * 49 + "4: CALL CARD"})
    assert run.status == CTRL_C_STATUS and run.how == 0 and run.vectors == "kept"
    assert run.returns == 1, "the handler did not let the save's call go on"


def ctrl_break_in_pause(run):
    # Raised at the first slice of the pause after the player stands: the
    # game ends with 130 at the end of that slice, before the hand's end
    # ("Press any key to continue...") comes.
    assert run.status == CTRL_C_STATUS and run.how == 0 and run.vectors == "kept"
    assert run.returns == 1
    assert "END" in run.rows()[6], run.rows()[6]  # row 7: the player stood
    assert not any("Press any key" in row for row in run.rows()), "the pause went on"
    assert values_of(run.files["ANN.DAT"])[0] == 990


def critical_error_in_save(run):
    # DOS's critical error on the save's write, answered Abort by the
    # player: the game's handler makes it Fail, so that DOS does not end the
    # game behind its back. (The write itself then goes on here.)
    assert run.critical_answer == 3, f"answered {run.critical_answer}, not Fail"
    assert run.how == 0 and run.status == 0 and run.vectors == "kept"
    expect_rows(run, {2: " " * 49 + "4: CALL CARD"})
    assert values_of(run.files["ANN.DAT"])[0] == 990 and set(run.files) == {"ANN.DAT"}


def keyboard_typing(run):
    # From the keyboard itself, through DOS's console: Left, Alt-R, F12,
    # F11 and F1 are not typed into the name; Up bets nothing.
    expect_rows(run, betting_rows("ann", 1000, 0))
    expect_ended(run, 0, 14)
    assert run.files == {}


def keyboard_ctrl_c(run):
    expect_rows(run, {1: "Input account: (length<=8)(account <> x)a"})
    expect_ended(run, CTRL_C_STATUS, 2)
    assert run.files == {}


def directory_in_the_way(run):
    # The save cannot replace a folder named like the file: Access denied,
    # and the folder stays.
    expect_report(run, "Access denied", ["SAVE()", "PLAY()"])
    expect_rows(run, betting_rows("ann", 990, 10))
    expect_ended(run, STOP_STATUS, 14)
    assert "ANN.DAT" not in run.files


def saved(player, computer):
    """The check of a hand begun with a stake of 10 from `player` and the
    computer's from `computer`: the account file alone in the folder (no
    temporary file left), 8 bytes, the stakes taken out of the money."""
    def check(run):
        stake = expect_computer_stake(run, computer)
        assert set(run.files) == {"ANN.DAT"}, run.files
        assert run.files["ANN.DAT"] == account(player - 10, computer - stake, 10, stake)
        assert run.status == 0 and run.vectors == "kept"
    return check


def video_mode_set(run):
    # From a 40-column mode the game set mode 3 (80x25).
    assert run.mode == 3
    expect_rows(run, {1: MENU_ROWS[0], 3: MENU_ROWS[2]})
    expect_ended(run, 0, 4)
    assert run.files == {}, run.files


def monochrome(run):
    # Mode 7 stays; the screen went to B000h.
    assert run.mode == 7
    expect_rows(run, {1: MENU_ROWS[0], 3: MENU_ROWS[2]})
    expect_ended(run, 0, 4)
    assert run.files == {}, run.files


def attribute_kept(run):
    # The colours on the screen before the game (yellow on blue) stay: the
    # game found its 80x25 mode from the BIOS's count of rows (on a PC with
    # a serial port, whose address lies beside it), or, where the BIOS keeps
    # none (/R00), took the mode for one of 25 rows; it set no mode.
    assert run.attributes() == {0x1E}, run.attributes()
    expect_rows(run, {1: MENU_ROWS[0]})
    expect_ended(run, 0, 4)
    assert run.files == {}, run.files


def keys_end_on_drive_d(run):
    # From a file on drive D:, whose handle DOS's IOCTL gives with the
    # drive's number 3 in its low bits: still a file, not a device, so that
    # its end is the run-time stop rather than its last byte read for ever.
    expect_report(run, "Read past end of file", ["read_key()", "PLAY()"])
    assert run.how == 0 and run.vectors == "kept"
    assert values_of(run.files["ANN.DAT"])[0] == 990, run.files


def drawn_for_key_read(run):
    # While the game waits for its fourth key, the screen already shows the
    # "a" typed at the third, not only at the end.
    expect_rows(run, betting_rows("ann", 1000, 0))
    rows = run.rows(run.key_read_cells)
    assert rows[0].rstrip() == "Input account: (length<=8)(account <> x)a", rows[0]
    assert all(row.strip() == "" for row in rows[1:]), rows


def end_of_match(run):
    # Both sides stake their last 10 until one of them has nothing: the end
    # screen, drawn after the last key read, is the last screen.
    expect_rows(run, {2: ""})
    assert run.rows()[0].rstrip() in ("I am sorry, I have won all of your money...",
                                      "Perfact, I have no word to say!!!"), run.rows()[0]
    expect_ended(run, 0, 2)
    assert run.files == {"ANN.DAT": account(0, 0, 10, 10)}, run.files


def no_386(run):
    # The start-up's check, made to find an 8086 or 286 (see as_if_no_386):
    # one line on standard output and status 1, the screen untouched.
    assert run.output == b"TORVANE needs an 80386 or later processor.\r\n", run.output
    assert run.status == 1 and run.how == 0 and run.vectors == "kept"
    assert "Press any key" not in "".join(run.rows())
    assert run.files == {}


def as_if_no_386(program):
    """DOSBox emulates no processor before the 386: the start-up's first
    branch to its 8086/286 path (je after "cmp ax, 0F000h") is made a jump."""
    check = bytes.fromhex("3d00f074")
    at = program.find(check)
    assert at > 0 and program.find(check, at + 1) < 0, "the start-up's check is not where it was"
    return program[:at + 3] + b"\xeb" + program[at + 4:]


NAME_KEYS = b"ann\r"


def typed(text):
    """Keys of the keyboard for the characters of `text`: (character, scan code)."""
    scan = {" ": 0x39, "\r": 0x1C, "1": 0x02, "2": 0x03, "8": 0x09, "a": 0x1E, "n": 0x31,
            "x": 0x2D}
    return [(ord(c), scan[c]) for c in text]


KEYBOARD_NAME = (typed(" 1a") + [(0, 0x4B)] + typed("n") + [(0, 0x13), (0, 0x86), (0, 0x85), (0, 0x3B)]
                 + typed("n\r") + [(0, 0x48)] + typed("x"))
CASES = {
    # name: (keys, files beforehand, RUN.EXE's options, check)
    "title": (b"", {}, "", title),
    "menu": (TITLE + b"a9x", {}, "", menu),
    "new_account": (TITLE + b"1" + NAME_KEYS + b"8882x", {}, "", new_account_and_betting),
    "hand_save": (TITLE + b"1" + NAME_KEYS + b"84x", {}, "", hand_and_its_save),
    "load": (TITLE + b"2" + NAME_KEYS + b"8x", {"ANN.DAT": account(500, 700, 0, 0)}, "", load),
    "short_file_0": (TITLE + b"2" + NAME_KEYS, {"ANN.DAT": b""}, "", short_file(b"")),
    "short_file_3": (TITLE + b"2" + NAME_KEYS, {"ANN.DAT": account(500, 700, 0, 0)[:3]}, "",
                     short_file(account(500, 700, 0, 0)[:3])),
    "short_file_7": (TITLE + b"2" + NAME_KEYS, {"ANN.DAT": account(500, 700, 0, 0)[:7]}, "",
                     short_file(account(500, 700, 0, 0)[:7])),
    "range_stop": (TITLE + b"2" + NAME_KEYS + b"84" + b"4" * 20,
                   {"ANN.DAT": account(32767, 32767, 0, 0)}, "", range_stop),
    "extended_keys": (TITLE + b"1" + b"a" + extended(75) + b"n" + extended(19) + b"\0\x03"
                      + b"n" + extended(134) + b"\r" + extended(72) + extended(80) + b"8x", {},
                      "", extended_keys),
    "alt_key_at_menu": (TITLE + extended(120) + b"1", {}, "", alt_key_at_menu),
    "refused_names": (TITLE + b"1" + b"con\r" + b"Nul\r" + b"com1\r" + b"lpt3\r" + b"clock$\r"
                      + b"a.b\r" + b"a*\r" + b"a?b\r" + b"a/b\r" + b"toolongname\r"
                      + b"a\x7f\r" + b"\x7f\r" + b"\x1b\r" + b"a\tb\r" + b"\x01\r"
                      + NAME_KEYS + b"x", {}, "", refused_names),
    "name_cut_to_8_3": (TITLE + b"2" + b"annabelle\r" + b"x\r",
                        {"ANNABELL.DAT": account(500, 700, 0, 0)}, "", name_cut_to_8_3),
    "ctrl_c_prompt": (TITLE + b"1" + b"an\x03" + b"n\rx", {}, "", ctrl_c_at_prompt),
    "ctrl_c_hand": (TITLE + b"1" + NAME_KEYS + b"84\x03x", {}, "", ctrl_c_in_hand),
    "ctrl_c_int23_prompt": (TITLE + b"1an\rx", {}, "/K04", ctrl_c_at_prompt_int23),
    "ctrl_break_prompt": (TITLE + b"1an\rx", {}, "/B04", ctrl_break_at_prompt),
    "ctrl_c_int23_save": (TITLE + b"1" + NAME_KEYS + b"84x", {}, "/W01", interrupted_in_save),
    "ctrl_break_save": (TITLE + b"1" + NAME_KEYS + b"84x", {}, "/X01", interrupted_in_save),
    "ctrl_break_pause": (TITLE + b"1" + NAME_KEYS + b"842 x", {}, "/P01", ctrl_break_in_pause),
    "critical_error_save": (TITLE + b"1" + NAME_KEYS + b"84x", {}, "/E01", critical_error_in_save),
    # A list of keys: typed on the keyboard rather than read from a file.
    "keyboard": (KEYBOARD_NAME, {}, "", keyboard_typing),
    "keyboard_ctrl_c": (typed(" 1a") + [(3, 0x2E)] + typed("n\rx"), {}, "", keyboard_ctrl_c),
    "directory_in_the_way": (TITLE + b"1" + NAME_KEYS + b"84x", {"ANN.DAT/": None}, "",
                             directory_in_the_way),
    # The save over an account file: in place, whatever letter case the
    # name was typed in; a longer file cut to 8 bytes; a file too short for
    # an account, or a temporary file a power cut left, replaced.
    "save_in_place": (TITLE + b"2" + b"Ann\r" + b"84x", {"ANN.DAT": account(500, 700, 0, 0)}, "",
                      saved(500, 700)),
    "save_longer_file": (TITLE + b"2" + NAME_KEYS + b"84x",
                         {"ANN.DAT": account(500, 700, 0, 0) + b"tail"}, "", saved(500, 700)),
    "save_over_short_file": (TITLE + b"1" + NAME_KEYS + b"84x", {"ANN.DAT": b"abc"}, "",
                             saved(1000, 1000)),
    "save_over_temporary_file": (TITLE + b"1" + NAME_KEYS + b"84x", {"ANN.$$$": b"junk"}, "",
                                 saved(1000, 1000)),
    "mode_40_columns": (TITLE + b"x", {}, "/M01", video_mode_set),
    "mode_7": (TITLE + b"x", {}, "/M07", monochrome),
    "attribute_kept": (TITLE + b"x", {}, "/A1E", attribute_kept),
    "attribute_kept_no_row_count": (TITLE + b"x", {}, "/A1E /R00", attribute_kept),
    "keys_end_on_drive_d": (TITLE + b"1" + NAME_KEYS + b"84", {}, "", keys_end_on_drive_d),
    "drawn_for_key_read": (TITLE + b"1" + NAME_KEYS + b"x", {}, "/D04", drawn_for_key_read),
    # A draw leaves both at 10 for another hand; a few hands end the match.
    "end_of_match": (TITLE + b"2" + NAME_KEYS + b"842 " * 8, {"ANN.DAT": account(10, 10, 0, 0)},
                     "", end_of_match),
    "no_386": (b"", {}, "", no_386),
}
# The program's bytes changed for a case.
PATCHES = {"no_386": as_if_no_386}
# The drive letter the folder is mounted as, where it is not C:.
DRIVE_LETTERS = {"keys_end_on_drive_d": "d"}


def main(argv):
    if argv[1:] == ["--list"]:
        print(";".join(CASES))
        return 0
    build, name = argv[1], argv[2]
    keys, files, options, check = CASES[name]
    programs = [os.path.join(build, "TORVANE.EXE"), os.path.join(build, "tests", "dos", "RUN.EXE")]
    if isinstance(keys, list):
        run = dosbox.run(programs, keyboard=keys, files=files, run_options=options)
    else:
        run = dosbox.run(programs, keys=keys, files=files, run_options=options,
                         patch=PATCHES.get(name), drive_letter=DRIVE_LETTERS.get(name, "c"))
    check(run)
    print(f"{name}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
