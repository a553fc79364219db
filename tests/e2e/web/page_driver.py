"""The web page in headless Chromium, for the end-to-end tests and the
benchmark: serves a folder on a free local port, drives Chromium through
chromedriver (Selenium), and reads what the page exposes for tools: the
grid #screen, data-torvane and data-status on the root, #report.

Every wait is on the page's state (data-torvane, or a condition on the
page), never on a time; the timeouts only bound a wait that would hang.
"""

import functools
import http.server
import os
import shutil
import tempfile
import threading

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

# How long a wait may take before the test fails: bounds a hang, never paces.
WAIT_LIMIT_SECONDS = 60

_WAIT_FOR_STATE = """
const want = arguments[0], done = arguments[arguments.length - 1];
const root = document.documentElement;
const observer = new MutationObserver(check);
function check() {
  const state = root.dataset.torvane;
  if (want === 'settled' ? state === 'running' : state !== want) return false;
  observer.disconnect();
  done(true);
  return true;
}
if (!check()) observer.observe(root, {attributes: true, attributeFilter: ['data-torvane']});
"""


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def log_request(self, code="-", size="-"):
        # What the page asked for and did not get, for the tests to see.
        if isinstance(code, int) and code >= 400:
            self.server.failed_requests.append((self.path, code))


class Server:
    """The folder over HTTP on 127.0.0.1, on a port the system picks;
    failed_requests lists each request that failed, as (path, status)."""

    def __init__(self, folder):
        handler = functools.partial(_QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.failed_requests = self.httpd.failed_requests = []
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def _find(name, *fallbacks):
    found = shutil.which(name)
    if found:
        return found
    for path in fallbacks:
        if os.path.exists(path):
            return path
    raise SystemExit("%s not found: install Debian's chromium and chromium-driver" % name)


class Browser:
    """Headless Chromium with a profile and a download folder in `work`."""

    def __init__(self, work):
        self.downloads = os.path.join(work, "downloads")
        os.makedirs(self.downloads, exist_ok=True)
        options = webdriver.ChromeOptions()
        options.binary_location = _find("chromium", "/usr/bin/chromium")
        for flag in ("--headless", "--disable-gpu", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--no-first-run",
                     "--user-data-dir=" + os.path.join(work, "profile")):
            options.add_argument(flag)
        # Chromium's sandbox refuses to run as root.
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.add_experimental_option("prefs", {
            "download.default_directory": self.downloads,
            "download.prompt_for_download": False,
        })
        # A home of the test's own: Chromium keeps its crash reports and GTK
        # its settings under the home folder, whatever the profile.
        home = os.path.join(work, "home")
        os.makedirs(home, exist_ok=True)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"))
        service = Service(executable_path=_find("chromedriver", "/usr/bin/chromedriver"),
                          log_path=os.path.join(work, "chromedriver.log"), env=env)
        self.driver = webdriver.Chrome(service=service, options=options)
        self.driver.set_script_timeout(WAIT_LIMIT_SECONDS)
        # Downloads in headless Chromium go where the test says.
        self.driver.execute_cdp_cmd("Page.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.downloads})

    def close(self):
        self.driver.quit()


class Page:
    """The game's page in one browser: its state, its grid, its keys."""

    def __init__(self, browser, url):
        self.browser = browser
        self.driver = browser.driver
        self.url = url

    def open(self):
        self.driver.get(self.url)
        return self

    def script(self, text, *args):
        return self.driver.execute_script(text, *args)

    def state(self):
        return self.script("return document.documentElement.dataset.torvane")

    def wait(self, state="waiting"):
        """Waits until data-torvane is `state`; "settled" is any state but
        running (waiting for a key, or ended)."""
        self.driver.execute_async_script(_WAIT_FOR_STATE, state)

    def wait_until(self, condition, what):
        """Waits for a condition on the page (a JavaScript expression) to
        hold, as it changes: checked again at each change of the page."""
        self.driver.execute_async_script("""
const done = arguments[arguments.length - 1];
const holds = () => { try { return Boolean(%s); } catch (e) { return false; } };
if (holds()) { done(true); return; }
const observer = new MutationObserver(() => {
  if (holds()) { observer.disconnect(); done(true); }
});
observer.observe(document, {attributes: true, childList: true, subtree: true, characterData: true});
""" % condition)

    def rows(self):
        return self.script("return document.getElementById('screen').textContent").split("\n")

    def row(self, n):
        return self.rows()[n - 1]

    def screen_text(self):
        return self.script("return document.getElementById('screen').textContent")

    def cursor(self):
        grid = self.driver.find_element(By.ID, "screen")
        return int(grid.get_attribute("data-column")), int(grid.get_attribute("data-row"))

    def status(self):
        return self.script("return document.documentElement.dataset.status")

    def report(self):
        return self.script("return document.getElementById('report').textContent")

    def storage(self, key):
        return self.script("return window.localStorage.getItem(arguments[0])", key)

    def set_storage(self, key, value):
        self.script("window.localStorage.setItem(arguments[0], arguments[1])", key, value)

    def type(self, *keys):
        """Types keys into the page, each a character, a Selenium key or a
        chord (a tuple of keys held together, the last one pressed)."""
        grid = self.driver.find_element(By.ID, "screen")
        for key in keys:
            if isinstance(key, tuple):
                chain = ActionChains(self.driver)
                for held in key[:-1]:
                    chain.key_down(held)
                chain.send_keys(key[-1])
                for held in reversed(key[:-1]):
                    chain.key_up(held)
                chain.perform()
            else:
                grid.send_keys(key)

    def step(self, *keys):
        """Types keys, then waits until the game waits for the next one."""
        self.type(*keys)
        self.wait("waiting")

    def settle(self, *keys):
        """Types keys, then waits until the game waits for the next one or
        has ended."""
        self.type(*keys)
        self.wait("settled")


class Session:
    """A served folder, a browser and the game's page, with a work folder
    of its own that is removed at the end."""

    def __init__(self, folder):
        self.work = tempfile.mkdtemp(prefix="torvane-web-")
        self.folder = os.path.abspath(folder)
        self.server = Server(folder)
        try:
            self.browser = Browser(self.work)
        except BaseException:
            self.server.close()
            shutil.rmtree(self.work, ignore_errors=True)
            raise

    def page(self):
        return Page(self.browser, self.server.url)

    def close(self):
        try:
            self.browser.close()
        finally:
            self.server.close()
            shutil.rmtree(self.work, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


__all__ = ["Session", "Page", "Keys"]
