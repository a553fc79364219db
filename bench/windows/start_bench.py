#!/usr/bin/env python3
"""Start-up of torvane.exe under Wine, from its exec to its first frame (the
title drawn), beside a bare console program that writes one line, in the
same Wine prefix and a pseudo-terminal of 80x25, the two started in turn.

Usage: start_bench.py BUILD_DIR [STARTS]. BUILD_DIR is a Windows build made
with -DTORVANE_BENCH=ON; its wine-run starts both programs. Prints one table
and exits 1 when torvane.exe takes more than 1.2 times the bare program."""
import fcntl
import os
import re
import select
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

LIMIT = 1.2
# The last text of the title screen; the bare program writes it too. Wine's
# console may send the blanks before it as cursor moves.
DRAWN = b"continue..."
MENU_DRAWN = b"EXIT"
IDLE_S = 5
CONTROL = re.compile(rb"\x1b\[[0-9;?]*[ -/]*[@-~]|\x1b[()][0-9A-Za-z]|\x1b[=>]")


class Run:
    """One program under Wine in a pseudo-terminal of its own."""

    def __init__(self, wine_run, program, folder):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": folder,
               "TERM": "xterm-256color"}
        self.started = time.monotonic()
        self.process = subprocess.Popen(
            [wine_run, program], stdin=slave, stdout=slave, stderr=slave, cwd=folder, env=env,
            start_new_session=True, preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        self.master = master
        self.seen = b""

    def wait_for(self, text, limit_s=30):
        """Seconds from the start until `text` has been shown."""
        deadline = time.monotonic() + limit_s
        while text not in CONTROL.sub(b"", self.seen):
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError(f"never saw {text!r}: {self.seen[-200:]!r}")
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    self.seen += os.read(self.master, 65536)
                except OSError:
                    raise RuntimeError(f"the terminal closed before {text!r}")
        return time.monotonic() - self.started

    def send(self, keys):
        self.seen = b""
        os.write(self.master, keys)

    def cpu_ticks(self):
        """CPU time used so far by the Wine process, user and system, in ticks."""
        with open(f"/proc/{self.process.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def finish(self):
        """Waits for the program's end, reading what it still sends."""
        deadline = time.monotonic() + 30
        while self.process.poll() is None and time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                try:
                    os.read(self.master, 65536)
                except OSError:
                    pass
        status = self.process.wait(timeout=5)
        os.close(self.master)
        return status


def start_torvane(wine_run, program, folder):
    run = Run(wine_run, program, folder)
    seconds = run.wait_for(DRAWN)
    run.send(b" ")
    run.wait_for(MENU_DRAWN)
    run.send(b"x")
    if run.finish() != 0:
        raise RuntimeError("torvane.exe did not end with status 0 on x")
    return seconds


def start_bare(wine_run, program, folder):
    run = Run(wine_run, program, folder)
    seconds = run.wait_for(DRAWN)
    run.send(b" ")
    if run.finish() != 0:
        raise RuntimeError("the bare console program did not end with status 0")
    return seconds


def idle_ticks(wine_run, torvane, bare, folder, seconds=IDLE_S):
    """CPU ticks each program uses over the same seconds waiting for a key."""
    game = Run(wine_run, torvane, folder)
    reference = Run(wine_run, bare, folder)
    game.wait_for(DRAWN)
    reference.wait_for(DRAWN)
    before = game.cpu_ticks(), reference.cpu_ticks()
    deadline = time.monotonic() + seconds
    while (left := deadline - time.monotonic()) > 0:
        ready, _, _ = select.select([game.master, reference.master], [], [], left)
        for fd in ready:
            os.read(fd, 65536)
    used = game.cpu_ticks() - before[0], reference.cpu_ticks() - before[1]
    game.send(b" ")
    game.wait_for(MENU_DRAWN)
    game.send(b"x")
    reference.send(b" ")
    if game.finish() != 0 or reference.finish() != 0:
        raise RuntimeError("a program did not end with status 0 after waiting")
    return used


def main():
    build = os.path.abspath(sys.argv[1])
    starts = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    wine_run = os.path.join(build, "wine-run")
    torvane = os.path.join(build, "torvane.exe")
    bare = os.path.join(build, "bench", "torvane_bare_console.exe")
    with tempfile.TemporaryDirectory() as folder:
        # The first start of a prefix makes it: not a start-up to measure.
        start_bare(wine_run, bare, folder)
        game_s, bare_s = [], []
        for _ in range(starts):
            game_s.append(start_torvane(wine_run, torvane, folder))
            bare_s.append(start_bare(wine_run, bare, folder))
        idle_game, idle_bare = idle_ticks(wine_run, torvane, bare, folder)
    game_ms = statistics.median(game_s) * 1000
    bare_ms = statistics.median(bare_s) * 1000
    ratio = game_ms / bare_ms
    verdict = "ok" if ratio <= LIMIT else "OVER"
    print(f"{'figure':<40} {'torvane.exe':>12} {'bare console':>13} {'ratio':>6}  limit")
    print(f"{'start-up under Wine: exec to title':<40} {game_ms:>9.1f} ms {bare_ms:>10.1f} ms "
          f"{ratio:>5.2f}x  <= {LIMIT}x {verdict}")
    tick = os.sysconf("SC_CLK_TCK")
    print(f"{'CPU while waiting for a key, ' + str(IDLE_S) + ' s':<40} {idle_game * 1000 // tick:>9} ms "
          f"{idle_bare * 1000 // tick:>10} ms")
    print(f"Medians of {starts} starts of each, taken in turn, under "
          f"{subprocess.run([os.path.join(build, 'wine-run'), '--version'], capture_output=True, text=True).stdout.strip()}"
          f"; quartiles torvane.exe {quartiles(game_s)}, bare {quartiles(bare_s)}.")
    return 0 if ratio <= LIMIT else 1


def quartiles(seconds):
    q = statistics.quantiles(seconds, n=4)
    return f"{q[0] * 1000:.1f}-{q[2] * 1000:.1f} ms"


if __name__ == "__main__":
    sys.exit(main())
