"""The web page in a browser engine, one scenario a run:
    page_test.py SCENARIO FOLDER [ENGINE]
with FOLDER the built page (build-web/web) and ENGINE chromium (the
default), webkitgtk or firefox. Each scenario plays the real page through
its keys and reads the grid, data-torvane, data-status, #report and the
browser's storage; it exits 0 when it passed, 77 (skipped) where the engine
is not installed."""

import os
import re
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# page_driver.py's byte code is not written beside it, into the source tree.
sys.dont_write_bytecode = True
import page_driver  # noqa: E402
from page_driver import Keys, Session  # noqa: E402

ALT = Keys.ALT
CTRL = Keys.CONTROL

TITLE = {1: " " * 34 + "TORVANE", 10: " " * 34 + "BUILD BY", 12: " " * 31 + "vedrin_3306_qx",
         25: " " * 24 + "Press any key to continue..."}
MENU = {1: "1: NEW GAME", 2: "2: LOAD GAME", 3: "x: EXIT"}
NEW_PROMPT = "Input account: (length<=8)(account <> x)"
# Whether the engine lets a page opened as a file load the module beside it.
FILE_PAGE_STARTS = {"chromium": False, "webkitgtk": False, "firefox": True}


class Failed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failed(what)


def expect_eq(actual, expected, what):
    if actual != expected:
        raise Failed("%s: got %r, expected %r" % (what, actual, expected))


def expect_screen(page, rows, what):
    """The grid holds these rows (by number, trailing blanks left out) and
    blanks everywhere else: 25 lines of 80 characters."""
    lines = page.rows()
    expect_eq(len(lines), 25, what + ": lines of the grid")
    for n, line in enumerate(lines, 1):
        expect_eq(len(line), 80, "%s: length of row %d" % (what, n))
        expect_eq(line.rstrip(), rows.get(n, ""), "%s: row %d" % (what, n))


def expect_cursor(page, where, what):
    """The cursor is at `where` (column, row): in data-column and data-row,
    and the highlighted cell is that one of the grid's text."""
    expect_eq(page.cursor(), where, what)
    at = page.script("""
const grid = document.getElementById('screen'), range = document.createRange();
range.setStart(grid, 0);
range.setEndBefore(grid.querySelector('.cursor'));
return range.toString().length;
""")
    expect_eq((at % 81 + 1, at // 81 + 1), where, what + ": the highlighted cell")


def line_fields(page, row, name):
    """The money and the stake on a player's or the computer's line."""
    m = re.match(r"^%s: (-?\d+) BET: (-?\d+)" % re.escape(name), page.row(row))
    check(m, "row %d is no line of %s: %r" % (row, name, page.row(row)))
    return int(m.group(1)), int(m.group(2))


def value_of(*numbers):
    """The storage value of an account file of these four values."""
    return struct.pack("<4h", *numbers).hex()


def numbers_of(value):
    return struct.unpack("<4h", bytes.fromhex(value))


def betting(page):
    return "8: ADD THE BET" in page.row(2)


def in_hand(page):
    return "4: CALL CARD" in page.row(2)


def hand_over(page):
    return page.row(25).startswith("Press any key to continue...")


def open_page(session):
    page = session.page().open()
    page.wait("waiting")
    return page


def new_account(page, name):
    page.step("a", "1")
    expect_eq(page.row(1).rstrip(), NEW_PROMPT, "the new account prompt")
    page.type(name)
    page.step(Keys.ENTER)
    check(betting(page), "no betting screen after the new account")


def load_account(page, name):
    page.step("a", "2")
    expect_eq(page.row(2).rstrip(), "IF account=x then EXIT", "the load prompt")
    page.type(name)
    page.settle(Keys.ENTER)


def record_prevented(page):
    """From now on the page keeps, for every keydown, whether the game took
    it from the browser."""
    page.script("""
window.seenKeys = [];
window.addEventListener('keydown', e => window.seenKeys.push([e.key, e.code, e.defaultPrevented]));
""")


def kept_accounts(page):
    """The accounts the page lists for download."""
    return page.script("return [...document.getElementById('account').options].map(o => o.value)")


def scenario_play(session):
    """The title, the menu, a new account, the betting keys, a hand and its
    saved bytes in the browser's storage, leaving, and the end."""
    page = open_page(session)
    expect_screen(page, TITLE, "the title")
    expect_cursor(page, (53, 25), "the cursor on the title")
    page.step("a")
    expect_screen(page, MENU, "the menu")
    expect_cursor(page, (1, 4), "the cursor on the menu")
    # The grid is scaled to fit a window, small or large, and stays 80x25.
    fits = ("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
            " return r.left >= 0 && r.right <= innerWidth && r.bottom <= innerHeight &&"
            " r.width > innerWidth / 2; })()")
    for width, height in ((640, 480), (1600, 1000)):
        page.resize(width, height)
        page.wait_until(fits, "the grid fitted to %dx%d" % (width, height))
        expect_screen(page, MENU, "the menu at %dx%d" % (width, height))
    page.step("1")
    expect_screen(page, {1: NEW_PROMPT}, "the new account prompt")
    expect_cursor(page, (41, 1), "the cursor at the prompt")
    page.type("web")
    page.step(Keys.ENTER)
    expect_eq(line_fields(page, 1, "web"), (1000, 0), "the player's line before betting")
    computer_money, computer_stake = line_fields(page, 13, "computer")
    expect_eq(computer_money + computer_stake, 1000, "the computer's money and stake")
    expect_eq(page.storage("torvane:web.dat"), None, "the account before its first hand")
    # 8 raises by 10, 2 lowers by 10, 4 starts the hand.
    for key, line in (("8", (990, 10)), ("8", (980, 20)), ("2", (990, 10)), ("8", (980, 20))):
        page.step(key)
        expect_eq(line_fields(page, 1, "web"), line, "the player's line after " + key)
    page.step("4")
    check(in_hand(page), "no hand after 4")
    saved = page.storage("torvane:web.dat")
    expect_eq(saved, value_of(980, computer_money, 20, computer_stake), "the saved account")
    check(re.fullmatch(r"[0-9a-f]{16}", saved), "the value is 16 lowercase hex digits")
    # Stand: the computer plays out, the hand waits for a key.
    page.step("2")
    check(hand_over(page), "the hand did not end after standing")
    check(re.search(r"   END   (WIN|FAIL|DEUCE)", page.row(7)), "no end mark and result")
    page.step("k")
    check(betting(page), "no betting after the hand")
    expect_eq(page.storage("torvane:web.dat"), saved, "the account after the hand")
    last = page.screen_text()
    page.type("x")
    page.wait("ended")
    expect_eq(page.status(), "0", "the exit status")
    expect_eq(page.report(), "", "the report")
    expect_eq(page.screen_text(), last, "the last screen")
    check("exit status 0" in page.script("return document.getElementById('ended').textContent"),
          "the exit status is not shown below the grid")
    # After the end no key is taken.
    record_prevented(page)
    page.type("8")
    expect_eq(page.state(), "ended", "the state after a key at the end")
    expect_eq(page.screen_text(), last, "the screen after a key at the end")
    expect_eq(page.script("return window.seenKeys"), [["8", "Digit8", False]],
              "a key after the end is left to the browser")
    # The way to start again.
    page.driver.find_element(page_driver.By.ID, "again").click()
    page.wait("waiting")
    expect_screen(page, TITLE, "the title after starting again")
    # Opened as a file, the page starts where the engine lets it load the
    # module beside it, and says so where it cannot.
    page.driver.get("file://" + os.path.join(session.folder, "index.html"))
    page.wait_until("document.documentElement.dataset.torvane === 'waiting' ||"
                    " document.getElementById('report').textContent !== ''",
                    "the page opened as a file started or said why not")
    if FILE_PAGE_STARTS[session.engine]:
        expect_screen(page, TITLE, "the title of the page opened as a file")
        expect_eq(page.report(), "", "the report of the page opened as a file")
    else:
        check("Opened as a file" in page.report(), "no word on a page opened as a file")
        expect_eq(page.state(), "running", "the state of a page that could not start")


def scenario_reload(session):
    """Reloading during a hand loses what Ctrl-C would: the account stays as
    saved at the hand's start, and loads again."""
    page = open_page(session)
    new_account(page, "rl")
    computer_money, _ = line_fields(page, 13, "computer")
    page.step("8", "4")
    saved = page.storage("torvane:rl.dat")
    expect_eq(numbers_of(saved)[:2], (990, computer_money), "saved at the start of the hand")
    page.driver.refresh()
    page.wait("waiting")
    expect_screen(page, TITLE, "the title after the reload")
    expect_eq(page.storage("torvane:rl.dat"), saved, "the account after the reload")
    expect_eq(kept_accounts(page), ["rl"], "the accounts listed for download after the reload")
    load_account(page, "nosuch")
    expect_screen(page, {1: "Input account:", 2: "IF account=x then EXIT"},
                  "the prompt again after an unknown name")
    page.type("rl")
    page.step(Keys.ENTER)
    expect_eq(line_fields(page, 1, "rl"), (990, 0), "the loaded player's line")
    money, stake = line_fields(page, 13, "computer")
    expect_eq(money + stake, computer_money, "the loaded computer's money and new stake")
    page.type("x")
    page.wait("ended")
    expect_eq(page.status(), "0", "the exit status")


CARD_NAMES = set("123456789JQKA")


def computer_cards(page):
    """The cards on the computer's row, and whether it ends with the END
    of a stand (a settled hand adds its result after it)."""
    cells = page.row(19)[:78].split()
    return len([c for c in cells if c in CARD_NAMES]), "END" in cells


def scenario_keys(session):
    """Alt+N, Alt+M, Alt+period and Alt+1 as 1, 2, 4 and x; an arrow gives
    the computer two turns; keys typed during a pause are kept; every key the
    game reads is the game's; Ctrl+C ends as in a terminal."""
    page = open_page(session)
    record_prevented(page)
    # On the title Alt+N's first code leaves it, its second is the menu's 1.
    page.step((ALT, "n"))
    expect_screen(page, {1: NEW_PROMPT}, "the prompt after Alt+N on the title")
    # At a name prompt Tab types its character (shown as a placeholder),
    # Shift+Tab, a key without one, nothing.
    for name, key, cursor, shown in (("Tab", Keys.TAB, 42, "?"),
                                     ("Shift+Tab", (Keys.SHIFT, Keys.TAB), 42, "?"),
                                     ("Backspace", Keys.BACKSPACE, 41, "")):
        page.step(key)
        what = "the prompt after " + name
        expect_cursor(page, (cursor, 1), what)
        expect_eq(page.row(1).rstrip(), NEW_PROMPT + shown, what)
    page.type("alt")
    page.step(Keys.ENTER)
    page.step("8")
    expect_eq(line_fields(page, 1, "alt"), (990, 10), "after 8")
    page.step((ALT, "m"))
    expect_eq(line_fields(page, 1, "alt"), (1000, 0), "after Alt+M")
    # A hand begun by Alt+period whose first key is an arrow: the computer,
    # which drew its first card before the key, takes a turn at each of the
    # arrow's two codes: it draws, or stands at 17 or more. A bust on its
    # second card (two aces) settles the hand at the first code and the
    # second closes it: then a new hand is tried.
    for attempt in range(20):
        page.step("8", (ALT, "."))
        check(in_hand(page), "no hand after Alt+period")
        expect_eq(numbers_of(page.storage("torvane:alt.dat"))[2], 10, "the stake saved")
        expect_eq(computer_cards(page), (1, False), "the computer's first card")
        page.step(Keys.ARROW_DOWN)
        if not betting(page):
            break
    cards, stood = computer_cards(page)
    check(cards == 3 or (cards == 2 and stood and not hand_over(page)),
          "the computer did not take two turns: %r" % page.row(19))
    # Close that hand.
    if not hand_over(page):
        page.step("2")
    page.step("k")
    # Standing as a hand's first key leaves the computer, which has not
    # stood yet, to play out with its pauses; keys typed meanwhile are read
    # once the hand has ended.
    page.step("8", (ALT, "."))
    page.type("2")
    check(page.state() == "running", "no pause after standing")
    page.type("k", "8")
    check(not hand_over(page), "the keys were not typed during the computer's play")
    page.wait("waiting")
    check(betting(page), "the key typed ahead did not close the hand")
    expect_eq(line_fields(page, 1, "alt")[1], 10, "the 8 typed ahead raised the stake")
    page.type((ALT, "1"))
    page.wait("ended")
    expect_eq(page.status(), "0", "the exit status after Alt+1")
    seen = page.script("return window.seenKeys")
    taken = [s for s in seen if s[0] not in ("Alt", "Shift")]
    check(taken and all(s[2] for s in taken),
          "a key the game read was left to the browser: %r" % [s for s in taken if not s[2]])
    # Ctrl+C copies a selection of the grid; without one it ends the game
    # with the terminal's status, at once.
    # F5 is a key the game reads: it leaves the title and does not reload.
    page = open_page(session)
    record_prevented(page)
    page.step(Keys.F5)
    expect_screen(page, MENU, "the menu after F5 on the title")
    expect_eq(page.script("return window.seenKeys"), [["F5", "F5", True]], "F5 kept from the browser")
    page.script("""
const range = document.createRange();
range.selectNodeContents(document.getElementById('screen'));
getSelection().removeAllRanges();
getSelection().addRange(range);
""")
    page.type((CTRL, "c"))
    expect_eq(page.state(), "waiting", "the state after Ctrl+C on a selection")
    page.script("getSelection().removeAllRanges()")
    page.type((CTRL, "c"))
    page.wait("ended")
    expect_eq(page.status(), "130", "the exit status after Ctrl+C")
    expect_screen(page, MENU, "the last screen after Ctrl+C")
    # Ctrl+C during the computer's pauses ends it there, the hand unfinished,
    # without waiting for the pause to run out: here no pause runs out by
    # itself.
    page = open_page(session)
    new_account(page, "cc")
    page.step("8", "4")
    page.script("""
window.heldPauses = 0;
const setTimer = window.setTimeout;
window.setTimeout = function (run, ms) {
  if (ms < 500) return setTimer.apply(window, arguments);
  ++window.heldPauses;
  return 0;
};
""")
    page.type("2")
    check(page.state() == "running", "no pause after standing")
    page.wait_until("window.heldPauses > 0", "the computer's first pause")
    page.type((CTRL, "c"))
    page.wait("ended")
    expect_eq(page.status(), "130", "the exit status after Ctrl+C in a pause")
    check(not hand_over(page), "the hand went on after Ctrl+C")


def scenario_stops(session):
    """A short value stops the load as a file cut short does; a payment past
    the 16-bit range is the range stop; the report shows below the grid."""
    page = open_page(session)
    page.set_storage("torvane:short.dat", "e803")
    load_account(page, "short")
    page.wait("ended")
    expect_eq(page.status(), "217", "the exit status of the stop")
    report = page.report()
    check(re.match(r"An unhandled exception occurred at 0x[0-9A-F]{8} :\nRead past end of file\n",
                   report), "the report: %r" % report)
    # Every engine names the same routines, each frame with an address
    # within the module, never 0; the first line locates the first frame.
    frames = re.findall(r"^  \$([0-9A-F]{8})  (.+)$", report, re.M)
    expect_eq([name for _, name in frames[:3]], ["LOADGAME()", "MEAU()", "PROGRAM()"],
              "the routines the report names")
    check(frames[-1][1] == "main" and all(int(at, 16) > 0 for at, _ in frames),
          "a frame unnamed or at 0: %r" % report)
    expect_eq(report.count("\n  $"), len(frames), "frames without a name")
    expect_eq(report[37:45], frames[0][0], "the address of the first line")
    check(report.endswith("\n\n"), "the report ends with an empty line")
    expect_eq(page.row(1).rstrip(), "Input account: short", "the last screen stays")
    # Both sides at the top of the range: the first win pays past it.
    page = open_page(session)
    page.set_storage("torvane:max.dat", value_of(32767, 32767, 0, 0))
    load_account(page, "max")
    for hand in range(100):
        if page.state() == "ended":
            break
        if betting(page):
            page.step("8")
            page.settle("4")
        elif in_hand(page):
            page.settle("2")
        else:
            page.settle("k")
    expect_eq(page.state(), "ended", "the state after the hands")
    expect_eq(page.status(), "217", "the exit status of the range stop")
    check("\nRange check error\n" in page.report(), "the report: %r" % page.report())


def scenario_storage(session):
    """A storage that is full or refused is the run-time stop, and the
    account is left as it was."""
    cases = (
        ("setItem", "QuotaExceededError", "Disk Full"),
        ("setItem", "SecurityError", "Access denied"),
        ("getItem", "SecurityError", "Access denied"),
    )
    for call, error, message in cases:
        page = open_page(session)
        page.script("window.localStorage.clear()")
        page.set_storage("torvane:kept.dat", value_of(500, 600, 0, 0))
        page.script("""
const call = arguments[0], error = arguments[1];
Storage.prototype[call] = function () { throw new DOMException('refused', error); };
""", call, error)
        if call == "setItem":
            new_account(page, "kept")
            page.step("8")
            page.type("4")
        else:
            load_account(page, "kept")
        page.wait("ended")
        what = "%s throwing %s" % (call, error)
        expect_eq(page.status(), "217", what + ": the exit status")
        check("\n%s\n" % message in page.report(), what + ": the report %r" % page.report())
        page.driver.refresh()
        page.wait("waiting")
        expect_eq(page.storage("torvane:kept.dat"), value_of(500, 600, 0, 0),
                  what + ": the account after")


def wait_for_file(path):
    """Waits for a download to be whole: the browser writes it under another
    name and renames it to `path` when done."""
    deadline = time.monotonic() + page_driver.WAIT_LIMIT_SECONDS
    while not os.path.exists(path):
        check(time.monotonic() < deadline, "no download " + path)
        time.sleep(0.02)


def scenario_files(session):
    """An account downloads as NAME.dat with the file's bytes, and a
    NAME.dat uploads as the account NAME, which then loads."""
    page = open_page(session)
    new_account(page, "dl")
    page.step("8", "4")
    saved = page.storage("torvane:dl.dat")
    page.wait_until("[...document.getElementById('account').options].some(o => o.value === 'dl')",
                    "the account in the list")
    page.script("document.getElementById('account').value = 'dl'")
    page.driver.find_element(page_driver.By.ID, "download").click()
    downloaded = os.path.join(session.browser.downloads, "dl.dat")
    wait_for_file(downloaded)
    with open(downloaded, "rb") as f:
        expect_eq(f.read().hex(), saved, "the downloaded file's bytes")
    upload = page.driver.find_element(page_driver.By.ID, "upload")

    def uploaded(path, text):
        page.script("document.getElementById('files-status').textContent = ''")
        upload.send_keys(path)
        page.wait_until("document.getElementById('files-status').textContent !== ''", text)
        told = page.script("return document.getElementById('files-status').textContent")
        check(text in told, "the upload of %s says %r, not %r" % (os.path.basename(path), told, text))

    def account_file(name):
        path = os.path.join(session.work, name)
        with open(path, "wb") as f:
            f.write(bytes.fromhex(value_of(1, 2, 3, 4)))
        return path

    # A file that names no account the game can load is refused.
    for name in ("x.dat", "notes.txt", ".dat", "a\\b.dat"):
        uploaded(account_file(name), "Not uploaded: " + name)
    # A storage that is full or refused keeps the upload out, and says so.
    for error, text in (("QuotaExceededError", "has no room left"),
                        ("SecurityError", "refused the storage")):
        page.script("""
const error = arguments[0];
window.keptSetItem = Storage.prototype.setItem;
Storage.prototype.setItem = function () { throw new DOMException('refused', error); };
""", error)
        uploaded(account_file("full.dat"), "Not uploaded: the browser " + text)
        page.script("Storage.prototype.setItem = window.keptSetItem")
        expect_eq(page.storage("torvane:full.dat"), None, "the upload into a storage that threw " + error)
    # An account saved or removed by another page of the same address (another
    # tab; here a frame) is listed or taken off the list at once.
    page.script("""
const frame = document.createElement('iframe');
frame.id = 'other-page';
frame.hidden = true;
document.body.appendChild(frame);
frame.contentWindow.localStorage.setItem('torvane:tab.dat', arguments[0]);
""", value_of(1, 2, 3, 4))
    page.wait_until("[...document.getElementById('account').options].some(o => o.value === 'tab')",
                    "the other page's account in the list")
    page.script("document.getElementById('other-page').contentWindow.localStorage.removeItem('torvane:tab.dat')")
    page.wait_until("![...document.getElementById('account').options].some(o => o.value === 'tab')",
                    "the other page's account off the list")
    page.script("document.getElementById('other-page').remove()")
    # The downloaded file back under a name of its own, and a file of 1234
    # against 567 that the game then loads.
    renamed = os.path.join(session.work, "back.dat")
    os.rename(downloaded, renamed)
    uploaded(renamed, "Uploaded back.dat")
    expect_eq(page.storage("torvane:back.dat"), saved, "the uploaded account")
    path = os.path.join(session.work, "up.dat")
    with open(path, "wb") as f:
        f.write(bytes.fromhex(value_of(1234, 567, 0, 0)))
    uploaded(path, "Uploaded up.dat")
    expect_eq(page.storage("torvane:up.dat"), value_of(1234, 567, 0, 0), "the uploaded account")
    page.type("x")
    page.wait("ended")
    page.driver.find_element(page_driver.By.ID, "again").click()
    page.wait("waiting")
    load_account(page, "up")
    expect_eq(line_fields(page, 1, "up"), (1234, 0), "the uploaded account loaded")
    money, stake = line_fields(page, 13, "computer")
    expect_eq(money + stake, 567, "the uploaded computer's money")


# The window sizes the page must fit without a scroll bar: the smallest of
# them, a laptop's browser window, and a taller one.
FITTED_SIZES = ((1024, 557), (1280, 1024))

# Where the page's parts are, as rectangles [left, top, right, bottom] of
# the window: null for a part that is not shown.
_LAYOUT = """
const box = id => {
  const e = document.getElementById(id);
  if (!e || e.getClientRects().length === 0) return null;
  const r = e.getBoundingClientRect();
  return [r.left, r.top, r.right, r.bottom];
};
const report = document.getElementById('report');
return {
  window: [innerWidth, innerHeight],
  page: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
  screen: box('screen'), room: box('stage'), keys: box('keys'), report: box('report'),
  ended: box('ended'), again: box('again'), files: box('files'),
  reportLines: [report.scrollHeight, report.clientHeight],
};
"""

# The grid fills its room in one direction, to 5 %: it is as large as the
# room allows.
_GRID_FITTED = """(() => {
  const grid = document.getElementById('screen').getBoundingClientRect();
  const room = document.getElementById('stage').getBoundingClientRect();
  return grid.left >= room.left - 1 && grid.right <= room.right + 1 && grid.top >= room.top - 1 &&
         grid.bottom <= room.bottom + 1 &&
         Math.max(grid.width / room.width, grid.height / room.height) >= 0.95;
})()"""


def set_viewport(page, width, height):
    """Makes the page's viewport WIDTH x HEIGHT, whatever the browser's own
    frame takes of its window."""
    page.resize(width, height)
    expect_eq(page.script("return [innerWidth, innerHeight]"), [width, height], "the viewport")


def expect_fitted(page, what):
    """At each of FITTED_SIZES the page fits its window: no scroll bar, the
    grid (80x25) as large as its room allows, the keys, the controls, the
    status line with "Start again" and the report in view and apart from
    the grid, the report's lines reachable in its own box."""
    text = page.screen_text()
    for width, height in FITTED_SIZES:
        at = "%s at %dx%d" % (what, width, height)
        set_viewport(page, width, height)
        page.wait_until(_GRID_FITTED, "the grid fitted to its room " + at)
        layout = page.script(_LAYOUT)
        check(layout["page"][0] <= width and layout["page"][1] <= height,
              "%s: the page scrolls, %r" % (at, layout["page"]))
        for part in ("screen", "keys", "files", "report", "ended", "again"):
            r = layout[part]
            if r is None:
                check(part in ("report", "ended", "again"), "%s: no %s" % (at, part))
                continue
            check(r[0] >= 0 and r[1] >= 0 and r[2] <= width and r[3] <= height,
                  "%s: the %s is out of view, %r" % (at, part, r))
            if part != "screen" and part != "again":
                grid = layout["screen"]
                apart = r[2] <= grid[0] or r[0] >= grid[2] or r[3] <= grid[1] or r[1] >= grid[3]
                check(apart, "%s: the %s is over the grid, %r and %r" % (at, part, r, grid))
        if layout["report"] is not None:
            check(layout["report"][3] <= layout["ended"][1] + 1,
                  "%s: the report runs into the status line" % at)
            lines, shown = layout["reportLines"]
            if lines > shown:
                bottom = page.script("""
const report = document.getElementById('report');
report.scrollTop = report.scrollHeight;
return report.scrollTop + report.clientHeight;
""")
                check(bottom >= lines - 1, "%s: the report's last lines cannot be reached" % at)
        expect_eq(page.screen_text(), text, at + ": the grid")


# The keys each screen reads, as the page tells them beside the grid.
KEYS_TOLD = {
    "Title:": [],
    "Main menu:": ["1", "2", "x"],
    "Account name:": ["Enter", "Backspace", "x"],
    "Betting:": ["8", "2", "4", "x"],
    "A hand:": ["4", "2", "x"],
    "End of a hand:": [],
    "Always:": ["Ctrl", "C"],
}


def scenario_layout(session):
    """The page fits its window from 1024x557 up at the title, after the
    first save and after a run-time stop, whose report scrolls in its own
    box; it tells each screen's keys; it has its icon and asks for nothing
    it does not have."""
    page = open_page(session)
    told = page.script("""
return [...document.querySelectorAll('#keys dt')].map(dt =>
  [dt.textContent, [...dt.nextElementSibling.querySelectorAll('kbd')].map(k => k.textContent),
   dt.nextElementSibling.textContent.replace(/\\s+/g, ' ')]);
""")
    expect_eq({screen: keys for screen, keys, _ in told}, KEYS_TOLD, "the keys told")
    for screen, keys, words in told:
        check(keys or "any key" in words, "%s tells no key: %r" % (screen, words))
    # The icon is the page's own file, a picture the browser can show.
    check(page.script("return document.querySelector('link[rel~=\"icon\"]') !== null"),
          "the page links no icon")
    page.script("""
const image = document.createElement('img');
image.id = 'icon-seen';
image.hidden = true;
image.onload = () => image.dataset.width = image.naturalWidth;
image.onerror = () => image.dataset.width = 0;
image.src = document.querySelector('link[rel~="icon"]').href;
document.body.appendChild(image);
""")
    page.wait_until("document.getElementById('icon-seen').dataset.width !== undefined", "the icon")
    expect_eq(page.script("return document.getElementById('icon-seen').dataset.width"), "64",
              "the icon's width")
    page.script("document.getElementById('icon-seen').remove()")
    expect_fitted(page, "the title")
    new_account(page, "fit")
    page.step("8", "4")
    page.wait_until("[...document.getElementById('account').options].some(o => o.value === 'fit')",
                    "the account in the list")
    expect_fitted(page, "after the first save")
    page.driver.refresh()
    page.wait("waiting")
    page.set_storage("torvane:short.dat", "e803")
    load_account(page, "short")
    page.wait("ended")
    expect_eq(page.status(), "217", "the exit status of the stop")
    expect_fitted(page, "after a run-time stop")
    expect_eq(session.server.failed_requests, [], "the requests that failed")


SCENARIOS = {
    "play": scenario_play,
    "reload": scenario_reload,
    "keys": scenario_keys,
    "stops": scenario_stops,
    "storage": scenario_storage,
    "files": scenario_files,
    "layout": scenario_layout,
}


def main():
    if not 3 <= len(sys.argv) <= 4 or sys.argv[1] not in SCENARIOS:
        raise SystemExit("usage: page_test.py {%s} FOLDER [{%s}]"
                         % (",".join(SCENARIOS), ",".join(page_driver.ENGINES)))
    name, folder = sys.argv[1], sys.argv[2]
    engine = sys.argv[3] if len(sys.argv) == 4 else "chromium"
    # A scenario that needs what only some engines have (Chromium's DevTools
    # protocol) raises page_driver.Missing in the others, and skips there.
    try:
        with Session(folder, engine) as session:
            SCENARIOS[name](session)
    except page_driver.Missing as missing:
        print("web %s in %s: skipped: %s" % (name, engine, missing))
        return 77
    except Failed as failure:
        print("web %s in %s: FAILED: %s" % (name, engine, failure))
        return 1
    print("web %s in %s: passed" % (name, engine))
    return 0


if __name__ == "__main__":
    sys.exit(main())
