#!/usr/bin/env python3
"""Runs the built torvane in a pseudo-terminal of our own (standard library only).

kill-save BIN [--kills N] [--seed S]
    Starts the game again and again with keys typed ahead that stake 10 and
    draw until a bust, hand after hand, so it saves many times a second, and
    kills it with SIGKILL at a random moment. After every kill the account
    file must be absent (no hand begun yet) or exactly 8 bytes holding a state
    the game could have saved: both stakes 10 to 50 in tens, both totals
    multiples of 10 from 0 up. A temporary file left by a kill is allowed.

close-input BIN
    Starts the game in a session whose leader keeps the terminal, waits on
    the title, checks that no processor time goes by while a key is awaited,
    then closes the terminal's master side: the game's input has ended. It
    must end with the run-time stop (status 217) at once, without spinning.

refused BIN TYPE
    Starts the game under TERM=TYPE, a type it cannot be shown on: it must
    end at once with status 1 and one line on standard error, having sent
    not one byte to the terminal.

Each prints its figures on one line and exits non-zero on a failure.
"""
import argparse
import fcntl
import os
import random
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time

ACCOUNT = "acct"
FILE = ACCOUNT + ".dat"
TEMP = "." + FILE + ".tmp"


def game_env():
    env = {k: v for k, v in os.environ.items() if k not in ("LINES", "COLUMNS")}
    env.setdefault("TERM", "xterm-256color")
    if env["TERM"] == "dumb":
        env["TERM"] = "xterm-256color"
    return env


def open_terminal():
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    os.set_blocking(master, False)
    return master, slave


def become_session_leader_on(slave):
    os.setsid()
    fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
    os.dup2(slave, 0)
    os.dup2(slave, 2)


def exec_game(binary, stdout_path, stderr_path=None, term=None):
    """Becomes the game; standard error stays on the terminal unless given a
    file, and TERM is the test's unless given."""
    for fd, path in ((1, stdout_path), (2, stderr_path)):
        if path is not None:
            os.dup2(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644), fd)
    env = game_env() if term is None else dict(game_env(), TERM=term)
    os.execve(binary, [binary], env)


def spawn_leader(binary, cwd, stdout_path="/dev/null", **game):
    """The game as the leader of its own session on a new terminal."""
    master, slave = open_terminal()
    pid = os.fork()
    if pid == 0:
        try:
            os.close(master)
            become_session_leader_on(slave)
            os.chdir(cwd)
            exec_game(binary, stdout_path, **game)
        finally:
            os._exit(127)
    os.close(slave)
    return pid, master


def pump(master, keys, seconds):
    """For `seconds`, drains the game's output and types whatever of `keys`
    the terminal takes. Returns the keys not yet typed."""
    deadline = time.monotonic() + seconds
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return keys
        wants_write = [master] if keys else []
        try:
            readable, writable, _ = select.select([master], wants_write, [], left)
        except InterruptedError:
            continue
        if readable:
            try:
                if not os.read(master, 65536):
                    return keys
            except OSError:
                return keys  # the game is gone (EIO on the master)
        if writable and keys:
            try:
                keys = keys[os.write(master, keys[:1024]):]
            except BlockingIOError:
                pass
            except OSError:
                return keys


def possible_state(data):
    if len(data) != 8:
        return False
    total_player, total_computer, bet_player, bet_computer = struct.unpack("<hhhh", data)
    stakes_ok = all(10 <= s <= 50 and s % 10 == 0 for s in (bet_player, bet_computer))
    totals_ok = all(t >= 0 and t % 10 == 0 for t in (total_player, total_computer))
    return stakes_ok and totals_ok


def kill_save(args):
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 32)
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="torvane-kill.")
    account = os.path.join(work, FILE)
    temp = os.path.join(work, TEMP)
    kills = ended_early = temps_left = changed = loads = 0
    ever_saved = False
    previous = None
    failures = []
    started = time.monotonic()
    try:
        i = 0
        while kills < args.kills:
            i += 1
            data = open(account, "rb").read() if os.path.exists(account) else None
            # Go on with the saved match while both sides can still stake; else a new one.
            if data is not None and possible_state(data) and min(struct.unpack("<hh", data[:4])) >= 100:
                keys = b"k2" + ACCOUNT.encode() + b"\r"
                loads += 1
            else:
                keys = b"k1" + ACCOUNT.encode() + b"\r"
            keys += b"84444" * 1500
            pid, master = spawn_leader(args.binary, work)
            pump(master, keys, rng.uniform(0, args.max_delay))
            if os.waitpid(pid, os.WNOHANG) == (0, 0):
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
                kills += 1
            else:
                ended_early += 1
            os.close(master)

            exists = os.path.exists(account)
            if exists:
                data = open(account, "rb").read()
                ever_saved = True
                if not possible_state(data):
                    failures.append(f"after run {i}: account file holds {data.hex(' ') or 'nothing'}")
                if data != previous:
                    changed += 1
                previous = data
            elif ever_saved:
                failures.append(f"after run {i}: the account file is gone")
            if os.path.exists(temp):
                temps_left += 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    seconds = time.monotonic() - started
    print(f"kill-save (--seed {seed}): {kills} kills, {ended_early} runs ended before their kill, {loads} loads, "
          f"{kills + ended_early} files checked, {changed} changed since the kill before, "
          f"{temps_left} checks found a temporary file left by a kill inside a save, {len(failures)} failures, {seconds:.1f} s")
    for f in failures[:20]:
        print("FAIL:", f)
    # Evidence that the kills landed among saves, not all before the first.
    if changed < (kills + ended_early) // 4:
        print("FAIL: the account file changed between too few kills: the game did not save often")
        return 1
    return 1 if failures else 0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def close_input(args):
    """The game is not the session leader here: closing the master hangs the
    terminal up, which signals only the leader (who ignores it), so what the
    game sees is its input ending."""
    work = tempfile.mkdtemp(prefix="torvane-close.")
    report_path = os.path.join(work, "stdout")
    master, slave = open_terminal()
    result_r, result_w = os.pipe()
    leader = os.fork()
    if leader == 0:
        try:
            os.close(master)
            os.close(result_r)
            become_session_leader_on(slave)
            signal.signal(signal.SIGHUP, signal.SIG_IGN)
            game = os.fork()
            if game == 0:
                os.chdir(work)
                exec_game(args.binary, report_path)
            os.write(result_w, f"{game}\n".encode())
            _, status, usage = os.wait4(game, 0)
            os.write(result_w, f"{os.waitstatus_to_exitcode(status)} {usage.ru_utime + usage.ru_stime}\n".encode())
        finally:
            os._exit(0)
    os.close(slave)
    os.close(result_w)
    failures = []
    try:
        results = os.fdopen(result_r)
        game = int(results.readline())
        pump(master, b"", 0.5)
        idle_before = cpu_seconds(game)
        pump(master, b"", 1.0)
        idle_cpu = cpu_seconds(game) - idle_before
        closed = time.monotonic()
        os.close(master)
        line = results.readline()
        ended = time.monotonic() - closed
        os.waitpid(leader, 0)
        status, cpu = line.split()
        status, cpu = int(status), float(cpu)
        report = open(report_path).read()
        print(f"close-input: status {status} after {ended * 1000:.0f} ms, "
              f"{idle_cpu * 1000:.0f} ms of processor time in 1 s awaiting a key, "
              f"{cpu * 1000:.0f} ms in the whole run")
        if status != 217:
            failures.append(f"status {status}, not 217")
        if "Read past end of file" not in report.splitlines()[1:2]:
            failures.append(f"report: {report!r}")
        if ended > 1.0:
            failures.append("the game took more than a second to end")
        if idle_cpu > 0.05 or cpu > 1.0:
            failures.append("the game used the processor while it waited")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


def refused(args):
    work = tempfile.mkdtemp(prefix="torvane-refused.")
    err_path = os.path.join(work, "stderr")
    game, master = spawn_leader(args.binary, work, stderr_path=err_path, term=args.type)
    failures = []
    try:
        sent = b""
        deadline = time.monotonic() + 5
        while True:
            done, status = os.waitpid(game, os.WNOHANG)
            if done or time.monotonic() > deadline:
                break
            if select.select([master], [], [], 0.05)[0]:
                try:
                    sent += os.read(master, 4096)
                except OSError:
                    pass  # EIO: the terminal has no process left
        if not done:
            os.kill(game, signal.SIGKILL)
            _, status = os.waitpid(game, 0)
            failures.append("the game did not end within 5 seconds")
        try:
            sent += os.read(master, 4096)
        except OSError:
            pass
        os.close(master)
        status = os.waitstatus_to_exitcode(status)
        error = open(err_path).read()
        print(f"refused TERM={args.type}: status {status}, {len(sent)} bytes to the terminal, error {error!r}")
        if status != 1:
            failures.append(f"status {status}, not 1")
        if sent:
            failures.append(f"sent to the terminal: {sent!r}")
        if len(error.splitlines()) != 1 or not error.startswith("torvane: "):
            failures.append(f"standard error: {error!r}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    k = sub.add_parser("kill-save")
    k.add_argument("binary")
    k.add_argument("--kills", type=int, default=200)
    k.add_argument("--seed", type=int, default=None)
    k.add_argument("--max-delay", type=float, default=0.1, help="latest kill, in seconds after the start")
    c = sub.add_parser("close-input")
    c.add_argument("binary")
    r = sub.add_parser("refused")
    r.add_argument("binary")
    r.add_argument("type")
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)
    return {"kill-save": kill_save, "close-input": close_input, "refused": refused}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
