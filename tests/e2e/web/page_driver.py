"""The web page in three browser engines, for the end-to-end tests and the
benchmark: serves a folder on a free local port, drives Chromium through
chromedriver and WebKitGTK through WebKitWebDriver (both with Selenium), or
Firefox ESR through puppeteer-core over WebDriver BiDi, and reads what the
page exposes for tools: the grid #screen, data-torvane and data-status on
the root, #report.

Each engine is a Browser whose `driver` answers the WebDriver calls the
scenarios make (get, refresh, execute_script, execute_async_script,
set_window_size, find_element by id with click, send_keys and
get_attribute): Selenium's own drivers for Chromium and WebKitGTK, one of
this file for Firefox. Page and Session are the same for every engine.

Every wait is on the page's state (data-torvane, or a condition on the
page), never on a time; the timeouts only bound a wait that would hang.
"""

import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading

from selenium import webdriver
from selenium.common.exceptions import NoSuchFrameException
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


# How many times a wait on the page begins again after the page unloaded.
_RELOADS_A_WAIT_OUTLIVES = 5


class PageUnloaded(Exception):
    """A script on the page ended as the page unloaded (Firefox's driver)."""


class Missing(Exception):
    """An engine, or what drives it, is not installed here, or a scenario
    needs what this engine lacks (session.engine names it): the test skips."""


def _find(what, package, *paths):
    for path in paths:
        if os.sep not in path:
            path = shutil.which(path)
        if path and os.path.exists(path):
            return path
    raise Missing("%s not found: install Debian's %s" % (what, package))


def _own_home(work):
    """A home and a temporary folder of the test's own for a browser and its
    driver: browsers keep their crash reports, caches and GTK settings under
    the home folder, whatever the profile."""
    home = os.path.join(work, "home")
    temporary = os.path.join(work, "tmp")
    os.makedirs(home, exist_ok=True)
    os.makedirs(temporary, exist_ok=True)
    # Mesa's shader cache stays off: WebKitGTK's web process, which outlives
    # the browser's quit, writes it under the home's cache after the test has
    # removed its folder, and so left that folder in /tmp.
    return dict(os.environ, HOME=home, TMPDIR=temporary, MESA_SHADER_CACHE_DISABLE="true",
                XDG_CONFIG_HOME=os.path.join(home, ".config"),
                XDG_CACHE_HOME=os.path.join(home, ".cache"),
                XDG_DATA_HOME=os.path.join(home, ".local", "share"))


def _download_folder(work):
    """The folder in `work` where the browser saves downloads."""
    folder = os.path.join(work, "downloads")
    os.makedirs(folder, exist_ok=True)
    return folder


class Xvfb:
    """An X server of the test's own, on a display number it picks."""

    def __init__(self):
        binary = _find("Xvfb", "xvfb", "Xvfb")
        ready, told = os.pipe()
        try:
            self.process = subprocess.Popen(
                [binary, "-displayfd", str(told), "-screen", "0", "1920x1200x24", "-nolisten",
                 "tcp"],
                pass_fds=(told,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
        finally:
            os.close(told)
        with os.fdopen(ready) as numbers:
            number = numbers.readline().strip()
        if not number:
            self.close()
            raise Missing("Xvfb did not start")
        self.display = ":" + number

    def close(self):
        self.process.terminate()
        self.process.wait()


class _SeleniumBrowser:
    """What the engines that Selenium drives share: `driver` is Selenium's."""

    def type(self, grid, keys):
        """Types keys into the element `grid` (see Page.type)."""
        element = self.driver.find_element(By.ID, grid)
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
                element.send_keys(key)

    def close(self):
        self.driver.quit()


class Chromium(_SeleniumBrowser):
    """Headless Chromium with a profile and a download folder in `work`."""

    def __init__(self, work):
        self.downloads = _download_folder(work)
        options = webdriver.ChromeOptions()
        options.binary_location = _find("chromium", "chromium", "chromium", "/usr/bin/chromium")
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
        driver = _find("chromedriver", "chromium-driver", "chromedriver", "/usr/bin/chromedriver")
        service = Service(executable_path=driver, log_path=os.path.join(work, "chromedriver.log"),
                          env=_own_home(work))
        self.driver = webdriver.Chrome(service=service, options=options)
        self.driver.set_script_timeout(WAIT_LIMIT_SECONDS)
        # Downloads in headless Chromium go where the test says.
        self.driver.execute_cdp_cmd("Page.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.downloads})


# Debian's WebKitGTK test browser, which WebKitWebDriver starts for a session.
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


class WebKitGTK(_SeleniumBrowser):
    """WebKitGTK's MiniBrowser on an X server of the test's own, with a home
    (and so a download folder) in `work`."""

    def __init__(self, work):
        self.downloads = _download_folder(work)
        driver = _find("WebKitWebDriver", "webkit2gtk-driver", "WebKitWebDriver")
        _find("MiniBrowser", "webkit2gtk-driver", MINIBROWSER)
        self.xvfb = Xvfb()
        try:
            # WebKitWebDriver and the browser it starts take the environment
            # of this process, which runs one scenario and ends. WebKitGTK
            # downloads into the home's download folder of GLib's
            # user-dirs.dirs.
            env = _own_home(work)
            os.makedirs(env["XDG_CONFIG_HOME"], exist_ok=True)
            with open(os.path.join(env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as dirs:
                dirs.write('XDG_DOWNLOAD_DIR="%s"\n' % self.downloads)
            os.environ.update(env, DISPLAY=self.xvfb.display)
            os.environ.pop("WAYLAND_DISPLAY", None)
            options = webdriver.WebKitGTKOptions()
            options.binary_location = MINIBROWSER
            options.add_argument("--automation")
            self.driver = webdriver.WebKitGTK(
                executable_path=driver, options=options,
                service_log_path=os.path.join(work, "webkitwebdriver.log"))
            self.driver.set_script_timeout(WAIT_LIMIT_SECONDS)
        except BaseException:
            self.xvfb.close()
            raise

    def close(self):
        try:
            self.driver.quit()
        finally:
            self.xvfb.close()


# Selenium's keys as the key names puppeteer types.
_PUPPETEER_KEYS = {
    Keys.ENTER: "Enter", Keys.RETURN: "Enter", Keys.ALT: "Alt", Keys.CONTROL: "Control",
    Keys.SHIFT: "Shift", Keys.META: "Meta", Keys.BACKSPACE: "Backspace", Keys.TAB: "Tab",
    Keys.ESCAPE: "Escape", Keys.SPACE: " ", Keys.HOME: "Home", Keys.END: "End",
    Keys.PAGE_UP: "PageUp", Keys.PAGE_DOWN: "PageDown", Keys.INSERT: "Insert",
    Keys.DELETE: "Delete", Keys.ARROW_UP: "ArrowUp", Keys.ARROW_DOWN: "ArrowDown",
    Keys.ARROW_LEFT: "ArrowLeft", Keys.ARROW_RIGHT: "ArrowRight",
}
_PUPPETEER_KEYS.update({getattr(Keys, "F%d" % n): "F%d" % n for n in range(1, 13)})
_PUPPETEER_KEYS.update({getattr(Keys, "NUMPAD%d" % n): "Numpad%d" % n for n in range(10)})


def _puppeteer_key(key):
    if key in _PUPPETEER_KEYS:
        return _PUPPETEER_KEYS[key]
    if "\ue000" <= key <= "\ue0ff":
        raise ValueError("no Firefox key for Selenium's key %r" % key)
    return key


def _puppeteer_keys(keys):
    """Selenium's keys (a tuple is a chord) as the bridge's list of key
    names, a string split into its characters."""
    names = []
    for key in keys:
        if isinstance(key, tuple):
            names.append([_puppeteer_key(k) for k in key])
        else:
            names.extend(_puppeteer_key(k) for k in key)
    return names


def _selector(by, value):
    if by == By.ID:
        return '[id="%s"]' % value.replace("\\", "\\\\").replace('"', '\\"')
    if by == By.CSS_SELECTOR:
        return value
    raise ValueError("Firefox's driver finds elements by id or CSS selector, not by %s" % by)


class _BidiElement:
    """An element of the page, found again by its selector at each call."""

    def __init__(self, driver, selector):
        self.driver = driver
        self.selector = selector

    def click(self):
        self.driver.call("click", selector=self.selector)

    def send_keys(self, *keys):
        # Into a file input, as WebDriver does, a path is the file to upload.
        if self.get_attribute("type") == "file":
            self.driver.call("upload", selector=self.selector, files=list(keys))
        else:
            self.driver.call("keys", selector=self.selector, keys=_puppeteer_keys(keys))

    def get_attribute(self, name):
        return self.driver.execute_script(
            "const e = document.querySelector(arguments[0]);"
            "return e.getAttribute(arguments[1]);", self.selector, name)


class _BidiDriver:
    """The WebDriver calls of the scenarios, sent to firefox_bridge.js."""

    def __init__(self, process):
        self.process = process
        self.last = 0
        self.read()

    def read(self):
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("Firefox's driver ended")
        reply = json.loads(line)
        if "error" in reply:
            if "DiscardedBrowsingContextError" in reply["error"]:
                raise PageUnloaded(reply["error"])
            raise RuntimeError("Firefox: " + reply["error"])
        return reply

    def call(self, op, **request):
        self.last += 1
        request.update(id=self.last, op=op)
        self.process.stdin.write(json.dumps(request) + "\n")
        self.process.stdin.flush()
        reply = self.read()
        assert reply["id"] == self.last, reply
        return reply["value"]

    def get(self, url):
        self.call("get", url=url)

    def refresh(self):
        self.call("refresh")

    def execute_script(self, body, *args):
        return self.call("script", body=body, args=list(args))

    def execute_async_script(self, body, *args):
        return self.call("asyncScript", body=body, args=list(args))

    def set_window_size(self, width, height):
        self.call("viewport", width=width, height=height)

    def find_element(self, by, value):
        return _BidiElement(self, _selector(by, value))

    def quit(self):
        try:
            self.call("quit")
        except (RuntimeError, OSError):
            pass


class Firefox:
    """Headless Firefox ESR with a profile, a home and a download folder in
    `work`, driven by puppeteer-core (npm, pinned in package-lock.json and
    installed into the build by its target web-test-modules)."""

    def __init__(self, work):
        self.downloads = _download_folder(work)
        firefox = _find("firefox-esr", "firefox-esr", "firefox-esr", "/usr/bin/firefox-esr")
        node = _find("node", "nodejs", "node")
        modules = os.environ.get("TORVANE_NODE_MODULES", "")
        if not os.path.isdir(os.path.join(modules, "puppeteer-core")):
            raise Missing("puppeteer-core not installed in %r: cmake --build BUILD --target "
                          "web-test-modules" % modules)
        env = dict(_own_home(work), NODE_PATH=modules)
        bridge = os.path.join(os.path.dirname(os.path.abspath(__file__)), "firefox_bridge.js")
        log = open(os.path.join(work, "firefox.log"), "wb")
        try:
            process = subprocess.Popen(
                [node, bridge, firefox, work, str(WAIT_LIMIT_SECONDS)], env=env, text=True,
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log)
        finally:
            log.close()
        try:
            self.driver = _BidiDriver(process)
        except BaseException:
            process.kill()
            process.wait()
            raise
        self.process = process

    def type(self, grid, keys):
        self.driver.find_element(By.ID, grid).send_keys(*keys)

    def close(self):
        try:
            self.driver.quit()
            self.process.stdin.close()
            self.process.wait(WAIT_LIMIT_SECONDS)
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()


# The engines the page is tested in, by the name the tests give them.
ENGINES = {"chromium": Chromium, "webkitgtk": WebKitGTK, "firefox": Firefox}
# The benchmark's browser, whose DevTools protocol it times the page with.
Browser = Chromium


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

    def _wait(self, text, *args):
        """Runs a script that waits on the page. A click that reloads the
        page (Start again) returns before the reload in WebKit and Firefox:
        a wait that the old page's unloading cuts short is begun again on
        the page that follows."""
        for _ in range(_RELOADS_A_WAIT_OUTLIVES):
            try:
                return self.driver.execute_async_script(text, *args)
            except (NoSuchFrameException, PageUnloaded) as unloaded:
                last = unloaded
        raise last

    def wait(self, state="waiting"):
        """Waits until data-torvane is `state`; "settled" is any state but
        running (waiting for a key, or ended)."""
        self._wait(_WAIT_FOR_STATE, state)

    def wait_until(self, condition, what):
        """Waits for a condition on the page (a JavaScript expression) to
        hold, as it changes: checked again at each change of the page."""
        self._wait("""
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
        self.browser.type("screen", keys)

    def resize(self, width, height):
        """Gives the page a viewport of width x height CSS pixels, in every
        engine (a window's frame and toolbars are added to it)."""
        self.driver.set_window_size(width, height)
        inner = self.script("return [innerWidth, innerHeight]")
        if inner != [width, height]:
            outer = self.driver.get_window_size()
            self.driver.set_window_size(outer["width"] + width - inner[0],
                                        outer["height"] + height - inner[1])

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
    """A served folder, a browser of the engine named (one of ENGINES) and the
    game's page, with a work folder of its own that is removed at the end.
    Missing is raised where the engine is not installed."""

    def __init__(self, folder, engine="chromium"):
        self.engine = engine
        self.work = tempfile.mkdtemp(prefix="torvane-web-")
        self.folder = os.path.abspath(folder)
        self.server = Server(folder)
        try:
            self.browser = ENGINES[engine](self.work)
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


__all__ = ["ENGINES", "Missing", "Session", "Page", "Keys"]
