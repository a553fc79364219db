"""The web page's benchmark: its transfer size gzipped and the time from
navigation to its first screen, each against the bare page built the same
way (bench/web/bare.cpp, which writes one line), and the time from a keydown
to the grid rendered; a first visit and a second, which the page's worker
serves, apart. Run by bench/web/run.sh; prints a table."""

import gzip
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "e2e", "web"))
from page_driver import Keys, Page, Server, Browser  # noqa: E402

# Records, from navigation start, when the page first waits for a key: the
# game's title drawn, or the bare page's line written.
FIRST_SCREEN = """
new MutationObserver(function (records, observer) {
  if (document.documentElement.dataset.torvane === 'waiting') {
    window.firstScreenAt = performance.now();
    observer.disconnect();
  }
}).observe(document, {attributes: true, subtree: true, attributeFilter: ['data-torvane']});
"""

# Records, for each keydown, the time from the event to the grid's change
# and to the next frame after it.
KEY_TO_GRID = """
window.keyTimes = [];
let pressed = null;
window.addEventListener('keydown', e => { pressed = e.timeStamp; }, true);
new MutationObserver(() => {
  if (pressed === null) return;
  const at = pressed, changed = performance.now();
  pressed = null;
  requestAnimationFrame(() => window.keyTimes.push([changed - at, performance.now() - at]));
}).observe(document.getElementById('screen'), {childList: true, subtree: true, characterData: true});
"""


def gzipped(folder):
    sizes = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            sizes[name] = (os.path.getsize(os.path.join(folder, name)),
                           len(gzip.compress(f.read(), compresslevel=9, mtime=0)))
    return sizes


# The files of the first screen; the others (the manifest, its icons, the
# worker) come after it, on the first visit only.
FIRST_SCREEN_FILES = ("index.html", "icon.png", "torvane.js", "torvane.wasm", "bare.js", "bare.wasm")


def first_screen_time(browser, url, visit):
    """One load's time to the first screen, the browser's HTTP cache off. A
    "first" visit has the page's worker and its cache removed before it, and
    waits after it until the worker it registered is ready; a "second" is
    served by that worker."""
    driver = browser.driver
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    if visit == "first":
        driver.execute_cdp_cmd("Storage.clearDataForOrigin", {
            "origin": url.rstrip("/"), "storageTypes": "service_workers,cache_storage"})
    script = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FIRST_SCREEN})
    page = Page(browser, url)
    page.open()
    page.wait("waiting")
    time = page.script("return window.firstScreenAt")
    served = page.script("return Boolean(navigator.serviceWorker && navigator.serviceWorker.controller)")
    if visit == "first":
        driver.execute_async_script("""
const done = arguments[arguments.length - 1];
if (navigator.serviceWorker) navigator.serviceWorker.ready.then(() => done(true)); else done(false);""")
    driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                           {"identifier": script["identifier"]})
    if served != (visit == "second"):
        raise SystemExit("the %s visit was%s served by the worker" % (visit, "" if served else " not"))
    return time


def key_times(browser, url, keys):
    page = Page(browser, url).open()
    page.wait("waiting")
    page.script("window.localStorage.clear()")
    page.step("a", "1")
    page.type("bench")
    page.step(Keys.ENTER)
    page.script(KEY_TO_GRID)
    # 8 and 2 in turn raise and lower the stake: every key changes the grid.
    for i in range(keys):
        page.step("8" if i % 2 == 0 else "2")
    page.wait_until("window.keyTimes.length >= %d" % keys, "the frames after the keys")
    return page.script("return window.keyTimes")[:keys]


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def main():
    if len(sys.argv) != 5:
        raise SystemExit("usage: run.py PAGE_FOLDER BARE_FOLDER NAVIGATIONS KEYS")
    page_folder, bare_folder = sys.argv[1], sys.argv[2]
    navigations, keys = int(sys.argv[3]), int(sys.argv[4])
    work = tempfile.mkdtemp(prefix="torvane-web-bench-")
    game_server, bare_server = Server(page_folder), Server(bare_folder)
    browser = Browser(work)
    try:
        # In turn, so that both see the same machine.
        game_times, second_times, bare_times = [], [], []
        for _ in range(navigations):
            game_times.append(first_screen_time(browser, game_server.url, "first"))
            second_times.append(first_screen_time(browser, game_server.url, "second"))
            bare_times.append(first_screen_time(browser, bare_server.url, "bare"))
        typed = key_times(browser, game_server.url, keys)
    finally:
        browser.close()
        game_server.close()
        bare_server.close()
        shutil.rmtree(work, ignore_errors=True)

    game_sizes, bare_sizes = gzipped(page_folder), gzipped(bare_folder)
    game_total = sum(z for name, (_, z) in game_sizes.items() if name in FIRST_SCREEN_FILES)
    game_all = sum(z for _, z in game_sizes.values())
    bare_total = sum(z for _, z in bare_sizes.values())
    game_first, bare_first = statistics.median(game_times), statistics.median(bare_times)
    game_second = statistics.median(second_times)
    to_grid = [t[0] for t in typed]
    to_frame = [t[1] for t in typed]
    ratio = game_first / bare_first
    rows = [
        ("figure", "torvane", "anchor", "ratio", "target", "met"),
        ("transfer size, gzipped", "%d B" % game_total, "bare page %d B" % bare_total,
         "%.2fx" % (game_total / bare_total), "-", "-"),
        ("with the worker's files", "%d B" % game_all, "bare page %d B" % bare_total,
         "%.2fx" % (game_all / bare_total), "-", "-"),
        ("navigation to first screen", "%.1f ms" % game_first, "bare page %.1f ms" % bare_first,
         "%.2fx" % ratio, "<= 1.2x bare", "yes" if ratio <= 1.2 else "no"),
        ("second visit, from the worker", "%.1f ms" % game_second, "bare page %.1f ms" % bare_first,
         "%.2fx" % (game_second / bare_first), "-", "-"),
        ("keydown to grid changed", "%.2f ms" % statistics.median(to_grid),
         "p95 %.2f ms" % percentile(to_grid, 95), "-", "-", "-"),
        ("keydown to next frame", "%.2f ms" % statistics.median(to_frame),
         "p95 %.2f ms" % percentile(to_frame, 95), "-", "-", "-"),
    ]
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    for r in rows:
        print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())
    print()
    print("Sizes (bytes, gzip -9): " + ", ".join(
        "%s %d -> %d" % (name, raw, z) for name, (raw, z) in game_sizes.items()) + "; bare: " +
        ", ".join("%s %d -> %d" % (name, raw, z) for name, (raw, z) in bare_sizes.items()) + ".")
    print("Navigation: median of %d loads each, in turn, cache disabled, served from 127.0.0.1 in "
          "headless Chromium; a first visit with the page's worker and its cache removed before "
          "it, a second served by the worker. Keys: median and 95th percentile of %d keys (8 and 2 in turn at the "
          "betting), from the keydown's time stamp." % (navigations, keys))


if __name__ == "__main__":
    main()
