"""The web page in a browser engine, one scenario a run:
    page_test.py SCENARIO FOLDER [ENGINE]
with FOLDER the built page (build-web/web) and ENGINE chromium (the
default), webkitgtk or firefox. Each scenario plays the real page through
its keys and reads the grid, data-torvane, data-status, #report and the
browser's storage; it exits 0 when it passed, 77 (skipped) where the engine
is not installed."""

import functools
import os
import re
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# page_driver.py's byte code is not written beside it, into the source tree.
sys.dont_write_bytecode = True
import page_driver  # noqa: E402
from page_driver import Keys, Session  # noqa: E402

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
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


def engines(*names):
    """Marks a scenario that only these engines run: a run of the table in
    another engine skips it. The DevTools protocol's touches, typed text,
    phone screens and installability are Chromium's own; the update's tabs
    and workers have been tried in Chromium alone."""
    def mark(scenario):
        @functools.wraps(scenario)
        def run(session):
            if session.engine not in names:
                raise page_driver.Missing("it runs in %s only" % " and ".join(names))
            scenario(session)
        return run
    return mark


def cdp(page, command, **params):
    return page.driver.execute_cdp_cmd(command, params)


def phone(page, width, height):
    """A phone's screen of WIDTHxHEIGHT CSS pixels whose touch is the main
    input, as Chromium's device emulation gives it."""
    cdp(page, "Emulation.setDeviceMetricsOverride", width=width, height=height,
        deviceScaleFactor=3, mobile=True)
    cdp(page, "Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)


def tap(page, selector):
    """A finger's tap in the middle of the element, as a touch screen gives
    it: pointer, touch and then mouse and click events."""
    x, y = page.script("""
const r = document.querySelector(arguments[0]).getBoundingClientRect();
return [r.left + r.width / 2, r.top + r.height / 2];""", selector)
    cdp(page, "Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
    cdp(page, "Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])


def tap_key(page, key):
    tap(page, 'button[data-key="%s"]' % key)
    page.wait("settled")


def typed_text(page, text):
    """Text from a phone's keyboard: beforeinput and input, no keydown."""
    cdp(page, "Input.insertText", text=text)


def fits_width(page, width):
    """Whether the page keeps the phone's WIDTH (a phone's browser widens
    the page for content wider than the screen), the grid lies inside it
    and takes most of it, and nothing scrolls sideways."""
    fits, grid, window = page.script("""
const r = document.getElementById('screen').getBoundingClientRect();
const root = document.documentElement;
return [r.left >= 0 && r.right <= innerWidth && root.scrollWidth <= innerWidth, r.width, innerWidth];""")
    check(fits and window == width and grid > width * 0.9,
          "the grid of %r pixels, in a page of %r, on a phone of %r" % (grid, window, width))


def shown(page, selector):
    return page.script("const e = document.querySelector(arguments[0]);"
                       " return e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';",
                       selector)


TOUCH_KEYS = ("Enter", "Backspace", "1", "2", "x", "8", "4")


@engines("chromium")
def scenario_touch(session):
    """On a phone of 390x844 CSS pixels: the grid fits the width, the page's
    keys are large enough and named, and taps with typed text alone go from
    the title to a hand; turned sideways, the grid takes the width."""
    page = session.page()
    phone(page, 390, 844)
    page.open().wait("waiting")
    fits_width(page, 390)
    expect_screen(page, TITLE, "the title on the phone")
    check(shown(page, "#turn"), "no word on turning the phone in portrait")
    check(page.driver.find_element(page_driver.By.ID, "screen").accessible_name,
          "the grid has no accessible name")
    for key in TOUCH_KEYS:
        button = page.driver.find_element(page_driver.By.CSS_SELECTOR, 'button[data-key="%s"]' % key)
        size = button.size
        check(button.is_displayed() and size["width"] >= 44 and size["height"] >= 44,
              "the key %s is not shown at 44x44 at least: %r" % (key, size))
        check(button.accessible_name, "the key %s has no accessible name" % key)
    tap_key(page, "Enter")
    expect_screen(page, MENU, "the menu after a tap on Enter")
    tap_key(page, "1")
    tap(page, "#screen")
    expect_eq(page.script("return document.activeElement.id"), "typed",
              "the focus after a tap on the grid")
    typed_text(page, "ph")
    page.wait("waiting")
    expect_eq(page.row(1).rstrip(), NEW_PROMPT + "ph", "the prompt after the phone's text")
    tap_key(page, "Enter")
    expect_eq(line_fields(page, 1, "ph"), (1000, 0), "the player's line on the phone")
    tap_key(page, "8")
    expect_eq(line_fields(page, 1, "ph"), (990, 10), "after a tap on 8")
    tap_key(page, "4")
    check(in_hand(page), "no hand after a tap on 4")
    expect_eq(page.script("return document.activeElement.id"), "typed",
              "the focus after the taps on the page's keys: the phone's keyboard went down")
    # Sideways the grid takes the width, about 10.5 pixels a column.
    phone(page, 844, 390)
    page.wait_until("innerWidth === 844", "the turned phone")
    # The page fits the grid at the resize, before the next frame.
    page.driver.execute_async_script(
        "const done = arguments[arguments.length - 1]; requestAnimationFrame(() => done(true));")
    fits_width(page, 844)
    check(not shown(page, "#turn"), "the word on turning the phone stays when it is turned")
    check(in_hand(page), "the hand after turning the phone")


# A phone keyboard's input in the text field, row by row, each with what
# the name prompt then shows after what the rows before gave: one key for
# each character, none for a character past U+00FF, never two.
INSERT, KEY229, KEYDOWN, COMPOSE, EDIT = "insert", "229", "keydown", "compose", "edit"
TEXT_CASES = (
    ("one character", [(INSERT, "a")], "a"),
    ("several characters in one input", [(INSERT, "bc")], "bc"),
    ("a Latin-1 letter as its byte", [(INSERT, "\u00e9")], "\u00e9"),
    ("a character past U+00FF gives no key", [(INSERT, "\u20ac")], ""),
    ("and none among others", [(INSERT, "d\u20ac\U0001f600e")], "de"),
    ("a keydown 229 Unidentified, then the text", [(KEY229, None), (INSERT, "f")], "f"),
    ("a keydown of the real key, then its text", [(KEYDOWN, "g"), (INSERT, "g")], "g"),
    ("a composition, read when it ends", [(KEY229, None), (COMPOSE, "u"), (COMPOSE, "\u00fc"),
                                           (INSERT, "\u00fc")], "\u00fc"),
    ("Backspace as an edit after a keydown 229", [(KEY229, None), (EDIT, "deleteContentBackward")],
     None),
)


def give_input(page, kind, value):
    if kind == INSERT:
        typed_text(page, value)
    elif kind == KEY229:
        for kind_ in ("rawKeyDown", "keyUp"):
            cdp(page, "Input.dispatchKeyEvent", type=kind_, key="Unidentified", code="",
                windowsVirtualKeyCode=229, nativeVirtualKeyCode=229)
    elif kind == KEYDOWN:
        cdp(page, "Input.dispatchKeyEvent", type="keyDown", key=value, code="Key" + value.upper(),
            text=value, windowsVirtualKeyCode=ord(value.upper()))
        cdp(page, "Input.dispatchKeyEvent", type="keyUp", key=value, code="Key" + value.upper(),
            windowsVirtualKeyCode=ord(value.upper()))
    elif kind == COMPOSE:
        cdp(page, "Input.imeSetComposition", text=value, selectionStart=len(value),
            selectionEnd=len(value))
    else:
        # An edit that Chromium's protocol cannot type: the input event a
        # phone keyboard sends for it.
        page.script("document.getElementById('typed').dispatchEvent("
                    "new InputEvent('input', {inputType: arguments[0], bubbles: true}))", value)


@engines("chromium")
def scenario_text(session):
    """The text field's input events, a table: what the game reads of each."""
    page = open_page(session)
    page.step("a", "1")
    page.script("document.getElementById('typed').focus()")
    line = ""
    for what, inputs, gives in TEXT_CASES:
        for kind, value in inputs:
            give_input(page, kind, value)
        page.wait("waiting")
        line = line[:-1] if gives is None else line + gives
        expect_eq(page.row(1).rstrip(), NEW_PROMPT + line, what)
        expect_eq(page.script("return document.getElementById('typed').value"), "",
                  what + ": the field after it")
    # A line end is Enter: the name is taken.
    typed_text(page, "\n")
    page.wait("waiting")
    expect_eq(line_fields(page, 1, line), (1000, 0), "the player's line after a typed line end")


def told(page):
    return page.script("return document.getElementById('told').textContent")


def scenario_reader(session):
    """What the live region tells after each key of a short game: the rows
    that changed, every row that is not blank for a new screen."""
    page = open_page(session)
    check(page.script("""
const t = document.getElementById('told'), r = t.getBoundingClientRect();
return t.getAttribute('aria-live') === 'polite' && !document.getElementById('screen').contains(t) &&
       r.width <= 1 && r.height <= 1;"""), "the live region is not polite, outside the grid and unseen")
    check(page.driver.find_element(page_driver.By.ID, "screen").get_attribute("aria-label"),
          "the grid has no name")

    def new_screen():
        return "\n".join(row.strip() for row in page.rows() if row.strip())

    expect_eq(told(page), new_screen(), "told on the title")
    steps = (
        ("a", "\n".join(MENU[n] for n in (1, 2, 3))),
        ("1", NEW_PROMPT),
        ("a", NEW_PROMPT + "a"),
        ("n", NEW_PROMPT + "an"),
        ("n", NEW_PROMPT + "ann"),
        (Keys.ENTER, None),
        ("8", None),
        ("4", None),
    )
    for key, text in steps:
        before = page.rows()
        page.step(key)
        after = page.rows()
        changed = [row.strip() for row, was in zip(after, before) if row != was]
        if text is None:
            text = new_screen() if len(changed) > 12 else "\n".join(r for r in changed if r)
        expect_eq(told(page), text, "told after %r" % key)
    # No screen of the game keeps a row that is not blank while more than
    # half of the rows change: the page's script runs on a grid of the
    # test's own for those cases.
    for what, before, after, text in TOLD_CASES:
        expect_eq(told_of(page, before, after), text, what)


def grid_of(rows):
    """25 rows of 80 columns with these rows (by number) and blanks."""
    return "\n".join(rows.get(n, "").ljust(80) for n in range(1, 26))


# Two screens one key apart, by their rows, and what the live region tells.
HALF = {n: "row %d" % n for n in range(2, 14)}
TOLD_CASES = (
    ("13 rows changed: a new screen, every row that is not blank",
     {1: "  kept", 25: "gone"}, {**HALF, 1: "  kept", 14: "row 14"},
     "\n".join(["kept"] + ["row %d" % n for n in range(2, 15)])),
    ("12 rows changed: those rows, the blank one left out",
     {1: "  kept", 25: "gone"}, {1: "  kept", **{n: HALF[n] for n in range(2, 13)}},
     "\n".join("row %d" % n for n in range(2, 13))),
    ("a changed row trimmed", {3: "BET: 10"}, {3: "   BET: 20   "}, "BET: 20"),
    ("nothing changed", {3: "BET: 10"}, {3: "BET: 10"}, ""),
)


def told_of(page, before, after):
    """What the page's reader.js tells at a key read on the grid AFTER when
    the read before it saw BEFORE: run on a console and a grid of its own."""
    with open(os.path.join(SOURCE, "src", "screen", "web", "reader.js")) as f:
        source = f.read()
    return page.script("""
const grid = {textContent: arguments[1]}, told = {textContent: null};
const doc = {getElementById: id => ({screen: grid, told: told})[id]};
const module = {torvanePage: {nextKey: () => null, ended: () => null}};
new Function('Module', 'document', arguments[0])(module, doc);
module.torvanePage.nextKey();
grid.textContent = arguments[2];
module.torvanePage.nextKey();
return told.textContent;""", source, grid_of(before), grid_of(after))


# What axe-core checks: WCAG 2.0, 2.1 and 2.2 at levels A and AA.
WCAG_TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa"]


def wcag_violations(page, axe):
    page.script(axe)
    return page.driver.execute_async_script("""
const done = arguments[arguments.length - 1];
axe.run(document, {runOnly: {type: 'tag', values: arguments[0]}}).then(
  r => done(r.violations.map(v => v.id + ': ' + v.nodes.map(n => n.target.join(' ')).join(', '))),
  e => done(['axe-core failed: ' + e]));""", WCAG_TAGS)


def scenario_axe(session):
    """axe-core finds no WCAG 2 A or AA violation at the title, the betting
    screen, a hand and the end, with the page's keys shown by their control,
    which on a desktop hides them first."""
    path = os.path.join(os.environ.get("TORVANE_NODE_MODULES", ""), "axe-core", "axe.min.js")
    if not os.path.exists(path):
        raise page_driver.Missing("axe-core not installed in %r: cmake --build BUILD --target "
                                  "web-test-modules" % path)
    with open(path) as f:
        axe = f.read()
    page = open_page(session)
    check(not shown(page, "#touch-keys"), "the page's keys are shown on a desktop")
    page.driver.find_element(page_driver.By.ID, "touch-toggle").click()
    check(shown(page, "#touch-keys"), "the control did not show the page's keys")
    expect_eq(page.driver.find_element(page_driver.By.ID, "touch-toggle").get_attribute("aria-expanded"),
              "true", "the control's state")
    expect_eq(wcag_violations(page, axe), [], "axe-core at the title")
    new_account(page, "axe")
    expect_eq(wcag_violations(page, axe), [], "axe-core at the betting screen")
    page.step("8", "4")
    check(in_hand(page), "no hand after 4")
    expect_eq(wcag_violations(page, axe), [], "axe-core in a hand")
    page.type("x")
    page.wait("ended")
    expect_eq(wcag_violations(page, axe), [], "axe-core at the end")
    page.driver.find_element(page_driver.By.ID, "touch-toggle").click()
    check(not shown(page, "#touch-keys"), "the control did not hide the page's keys")


# A folder of a server that is not its root: the page's addresses are its own.
FOLDER = "games/torvane/"


@engines("chromium")
def scenario_offline(session):
    """After one visit the page, served from a folder of the server, starts
    with its server stopped; with a worker that keeps nothing it does not,
    which shows that the test cuts the worker's own requests too, not only
    the page's. Chromium finds the page installable from its manifest, whose
    icons are the icon's own picture at 192 and 512 pixels."""
    check(starts_offline(session, session.folder, check_manifest),
          "the page did not start again with its server stopped")
    keeping_nothing = os.path.join(session.work, "keeping-nothing")
    shutil.copytree(session.folder, keeping_nothing)
    with open(os.path.join(keeping_nothing, "sw.js"), "w") as f:
        f.write("self.addEventListener('fetch', e => e.respondWith(fetch(e.request)));\n")
    check(not starts_offline(session, keeping_nothing),
          "a worker that keeps nothing started the page offline")


def starts_offline(session, folder, visited=lambda page: None):
    """Whether the page of FOLDER, visited once (and then VISITED(page)),
    starts again once its server has stopped."""
    served = os.path.join(session.work, "served-" + os.path.basename(folder))
    shutil.copytree(folder, os.path.join(served, FOLDER))
    with Session(served, session.engine) as other:
        page = page_driver.Page(other.browser, other.server.url + FOLDER).open()
        page.wait("waiting")
        worker_ready(page)
        visited(page)
        other.server.close()
        page.driver.refresh()
        if page.script("return document.documentElement.dataset.torvane") is None:
            return False
        page.wait("waiting")
        expect_screen(page, TITLE, "the title without the network")
        return True


def check_manifest(page):
    manifest = page.driver.execute_async_script("""
const done = arguments[arguments.length - 1];
fetch(document.querySelector('link[rel=manifest]').href).then(r => r.json()).then(done);""")
    for field, value in (("name", "TORVANE"), ("short_name", "TORVANE"), ("start_url", "./"),
                         ("scope", "./"), ("display", "standalone")):
        expect_eq(manifest.get(field), value, "the manifest's " + field)
    check(manifest.get("background_color") and manifest.get("theme_color"), "the manifest's colours")
    expect_eq(cdp(page, "Page.getInstallabilityErrors")["installabilityErrors"], [],
              "what keeps the page from being installed")
    icons = {icon["sizes"]: icon["src"] for icon in manifest["icons"]}
    expect_eq(sorted(icons), ["192x192", "512x512"], "the manifest's icons")
    for sizes, src in icons.items():
        size = sizes.split("x")[0]
        drawn = subprocess.run([sys.executable, os.path.join(SOURCE, "packaging", "icon", "icon.py"),
                                "png", size, "/dev/stdout"], check=True, capture_output=True).stdout
        served = page.driver.execute_async_script("""
const done = arguments[arguments.length - 1];
fetch(arguments[0]).then(r => r.arrayBuffer()).then(b => done(Array.from(new Uint8Array(b))));""", src)
        check(bytes(served) == drawn, "the icon %s is not the icon's picture at %s pixels" % (src, size))


@engines("chromium")
def scenario_update(session):
    """A new version on the server is fetched in the background and waits,
    said below the grid, while a tab of the page is open: the hand in play
    and a reload keep the old one. Once every tab has been closed, the page
    opened again is the new version, and the old version's cache is gone."""
    site = os.path.join(session.work, "site")
    shutil.copytree(session.folder, site)
    with Session(site, session.engine) as served:
        page = open_page(served)
        check(not worker_ready(page), "a worker served the first visit")
        page.driver.refresh()
        page.wait("waiting")
        check(worker_ready(page), "no worker served the second visit")
        old_caches = caches(page)
        expect_eq(len(old_caches), 1, "the caches after the first version")
        new_account(page, "up")
        page.step("8")
        new_version(site)
        page.driver.execute_async_script("""
const done = arguments[arguments.length - 1];
navigator.serviceWorker.ready.then(r => r.update()).then(() => done(true));""")
        page.wait_until("!document.getElementById('update').hidden", "the line of the waiting version")
        check(shown(page, "#update"), "the line of the waiting version is not shown")
        expect_eq(line_fields(page, 1, "up"), (990, 10), "the game while the new version waits")
        page.driver.refresh()
        page.wait("waiting")
        expect_eq(page_version(page), None, "the version of a reload with the tab open")
        page.wait_until("!document.getElementById('update').hidden", "the line after the reload")
        # Every tab closed: a blank tab stays, as the browser must have one.
        old = page.driver.current_window_handle
        page.driver.switch_to.new_window("tab")
        page.driver.switch_to.window(old)
        page.driver.close()
        page.driver.switch_to.window(page.driver.window_handles[0])
        page.open().wait("waiting")
        expect_eq(page_version(page), "2", "the version after every tab was closed")
        expect_screen(page, TITLE, "the title of the new version")
        check(page.script("return document.getElementById('update').hidden"),
              "the line of a waiting version stays on the new version")
        new_caches = caches(page)
        check(len(new_caches) == 1 and new_caches != old_caches,
              "the caches after the update: %r, before %r" % (new_caches, old_caches))


def caches(page):
    return page.driver.execute_async_script(
        "const done = arguments[arguments.length - 1]; caches.keys().then(done);")


def page_version(page):
    return page.script("const m = document.querySelector('meta[name=torvane-test-version]');"
                       " return m && m.content;")


def new_version(site):
    """The page's files as a new version: the page marked with a version of
    the test's, the worker's version changed, both newer than the old."""
    index = os.path.join(site, "index.html")
    with open(index) as f:
        text = f.read()
    with open(index, "w") as f:
        f.write(text.replace("<head>", '<head>\n<meta name="torvane-test-version" content="2">', 1))
    worker = os.path.join(site, "sw.js")
    with open(worker) as f:
        text = f.read()
    changed = re.sub(r"var VERSION = '([^']*)';", r"var VERSION = '\1 2';", text, count=1)
    check(changed != text, "no version in the worker")
    with open(worker, "w") as f:
        f.write(changed)
    later = time.time() + 10
    for path in (index, worker):
        os.utime(path, (later, later))


def worker_ready(page):
    """Waits until the page's worker is active, and says whether one serves
    the page."""
    return page.driver.execute_async_script("""
const done = arguments[arguments.length - 1];
navigator.serviceWorker.ready.then(() => done(navigator.serviceWorker.controller !== null));""")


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
    "touch": scenario_touch,
    "text": scenario_text,
    "reader": scenario_reader,
    "offline": scenario_offline,
    "update": scenario_update,
    "axe": scenario_axe,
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
