"""What Ctrl-C and Ctrl-Break typed on DOSBox's own keyboard do to the game,
as the players' README.TXT tells it: DOSBox in a window of a virtual X
display (Xvfb), the keys typed into it with xdotool, the end read back
through RUN.EXE. Run by hand, not by ctest, as its keys are timed:

    python3 tests/dos/window_breaks.py BUILD_DIR

For each key, at the name prompt (while the game waits for a key) and just
after the player stands (while the computer plays and the game pauses), it
prints whether the game ended, when, with which ERRORLEVEL, and whether the
hand's end ("Press any key to continue...") was on the screen by then."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import dosbox

# xdotool's names of the keys typed before the break, and the break's.
TO_PROMPT = ["space", "1", "a"]
TO_PAUSE = ["space", "1", "a", "n", "n", "Return", "8", "4"]
SCENARIOS = [
    ("Ctrl-C at the name prompt", TO_PROMPT, "ctrl+c"),
    ("Ctrl-C after the player stands", TO_PAUSE + ["2"], "ctrl+c"),
    ("Ctrl-Break at the name prompt", TO_PROMPT, "ctrl+Break"),
    ("Ctrl-Break after the player stands", TO_PAUSE + ["2"], "ctrl+Break"),
]
# Typed after the break when the game goes on: a key it then waits for
# (Enter ends the name, a blank the hand), then x, which leaves the betting.
GO_ON = ["Return", "x"]


def start_display():
    """Xvfb on a display number it picks itself."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=[write],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    display = os.read(read, 64).decode().strip()
    os.close(read)
    return xvfb, ":" + display


def measure(build, keys, break_key):
    programs = [os.path.join(build, "TORVANE.EXE"), os.path.join(build, "tests", "dos", "RUN.EXE")]
    work = tempfile.mkdtemp(prefix="torvane-window-")
    xvfb, display = start_display()
    box = None
    try:
        drive, home = dosbox.prepare(work, programs)
        conf = os.path.join(work, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(dosbox.configuration(drive, "RUN.EXE TORVANE.EXE > OUT.TXT"))
        before = set(os.listdir(drive))
        env = dict(os.environ, DISPLAY=display, HOME=home, SDL_AUDIODRIVER="dummy")
        env.pop("SDL_VIDEODRIVER", None)
        box = subprocess.Popen([os.environ.get("DOSBOX", "dosbox"), "-conf", conf, "-noconsole"],
                               env=env, cwd=work, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)

        def xdotool(*args):
            return subprocess.run(["xdotool", *args], env=env, capture_output=True,
                                  text=True).stdout.split()

        window = []
        for _ in range(300):  # 30 s
            window = xdotool("search", "--name", "DOSBox")
            if window:
                break
            time.sleep(0.1)
        if not window:
            raise AssertionError("DOSBox opened no window")
        xdotool("windowfocus", "--sync", window[0])
        time.sleep(1.5)  # the game's title

        def type_key(key, wait=0.3):
            xdotool("key", "--window", window[0], key)
            time.sleep(wait)

        for key in keys:
            type_key(key)
        type_key(break_key, wait=0)
        when = "with no other key"
        for key in [None] + GO_ON:
            if key is not None:
                type_key(key)
                when = f"at {key}, typed after it"
            for _ in range(30):
                if box.poll() is not None:
                    break
                time.sleep(0.1)
            if box.poll() is not None:
                break
        if box.poll() is None:
            return "did not end", None
        run = dosbox.result(drive, programs, before)
        return when, run
    finally:
        if box is not None and box.poll() is None:
            box.kill()
            box.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


def main(build):
    for name, keys, break_key in SCENARIOS:
        when, run = measure(build, keys, break_key)
        if run is None:
            print(f"{name}: {when}")
            continue
        hand_end = any("Press any key" in row for row in run.rows())
        print(f"{name}: ended {when}, ERRORLEVEL {run.status}, "
              f"the hand's end {'on' if hand_end else 'not on'} the screen")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
