#!/usr/bin/env python3
"""Runs the built torvane in a pseudo-terminal of our own (standard library only).

kill-save BIN [--kills N] [--seed S]
    Starts the game again and again with keys typed ahead that stake 10 and
    draw until a bust, hand after hand, so it saves many times a second, and
    kills it with SIGKILL at a random moment. After every kill the account
    file must be absent (no hand begun yet) or exactly 8 bytes holding a state
    the game could have saved: both stakes 10 to 50 in tens, both totals
    multiples of 10 from 0 up. Temporary files left by kills are allowed.

together BIN [--games N] [--hands H] [--rounds R]
    R times: starts N games at once in pseudo-terminals of their own, all
    loading one account in one folder, each with the keys of H hands typed
    ahead (stake 10, draw until a bust), then "x" until it ends. Meanwhile a
    thread reads the account file as often as it can: every read must find
    exactly 8 bytes of a state a save could hold, and every game must end
    with status 0. Each round starts from the same account file.

links BIN
    Loads an account through a symbolic link, through one of two hard links
    and (as root) from a file owned by uid 65534 with mode 0640, begins a hand
    (which saves) and leaves with "x": the link is still a link and its
    target holds the save, both hard links hold it, and owner, group and mode
    are as they were.

close-input BIN
    Starts the game in a session whose leader keeps the terminal, waits on
    the title, checks that no processor time goes by while a key is awaited,
    then closes the terminal's master side: the game's input has ended. It
    must end with the run-time stop (status 217) at once, without spinning.

hang-up BIN
    Starts the game as the leader of its own session, then closes the
    terminal's master side, once on the title (a key read) and once while
    the computer plays out a hand (a pause): the hang-up's signal must end
    the game at once with status 129, the terminal being gone, and with no
    report of the run-time stop.

refused BIN TYPE [--message TEXT]
    Starts the game under TERM=TYPE, a type it cannot be shown on (an empty
    TYPE: TERM set to nothing): it must end at once with status 1 and one
    line on standard error (TEXT exactly, when given), having sent not one
    byte to the terminal.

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
import threading
import time

ACCOUNT = "acct"
FILE = ACCOUNT + ".dat"
# Every temporary file of a save of FILE starts so.
TEMP_PREFIX = "." + FILE + "."


def game_env():
    env = {k: v for k, v in os.environ.items() if k not in ("LINES", "COLUMNS")}
    env.setdefault("TERM", "xterm-256color")
    if env["TERM"] == "dumb":
        env["TERM"] = "xterm-256color"
    return env


def verdict(failures):
    """Prints the first 20 failures; the command's exit status."""
    for f in failures[:20]:
        print("FAIL:", f)
    return 1 if failures else 0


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


def pump(master, keys, seconds, seen=None):
    """For `seconds`, drains the game's output (kept in the bytearray `seen`,
    if given) and types whatever of `keys` the terminal takes. Returns the
    keys not yet typed."""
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
                output = os.read(master, 65536)
            except OSError:
                return keys  # the game is gone (EIO on the master)
            if not output:
                return keys
            if seen is not None:
                seen += output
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
    kills = ended_early = temps_left = changed = loads = 0
    ever_saved = False
    temps_seen = set()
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
            # Temporary files stay where a kill left them; count the new ones.
            temps = {name for name in os.listdir(work) if name.startswith(TEMP_PREFIX)}
            temps_left += len(temps - temps_seen)
            temps_seen = temps
    finally:
        shutil.rmtree(work, ignore_errors=True)
    seconds = time.monotonic() - started
    print(f"kill-save (--seed {seed}): {kills} kills, {ended_early} runs ended before their kill, {loads} loads, "
          f"{kills + ended_early} files checked, {changed} changed since the kill before, "
          f"{temps_left} temporary files left by kills inside a save, {len(failures)} failures, {seconds:.1f} s")
    for f in failures[:20]:
        print("FAIL:", f)
    # Evidence that the kills landed among saves, not all before the first.
    if changed < (kills + ended_early) // 4:
        print("FAIL: the account file changed between too few kills: the game did not save often")
        return 1
    return 1 if failures else 0


def encode(*values):
    return struct.pack("<hhhh", *values)


def end_by_keys(games, statuses, limit=20.0):
    """Lets each game read what was typed ahead, then types "x" whenever it
    waits, until all have ended or `limit` seconds have gone by. Fills
    {pid: exit status}; a game still running at the limit is killed (None)."""
    deadline = time.monotonic() + limit
    quiet_since = {pid: time.monotonic() for pid in games}
    while len(statuses) < len(games) and time.monotonic() < deadline:
        for pid, master in games.items():
            if pid in statuses:
                continue
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                statuses[pid] = os.waitstatus_to_exitcode(status)
                continue
            try:
                readable, _, _ = select.select([master], [], [], 0)
                if readable and os.read(master, 65536):
                    quiet_since[pid] = time.monotonic()
            except OSError:
                pass
            # Nothing drawn for a while: the game waits for a key.
            if time.monotonic() - quiet_since[pid] > 0.3:
                try:
                    os.write(master, b"x")
                except OSError:
                    pass
                quiet_since[pid] = time.monotonic()
        time.sleep(0.01)
    for pid in games:
        if pid not in statuses:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            statuses[pid] = None


def together(args):
    work = tempfile.mkdtemp(prefix="torvane-together.")
    reports = tempfile.mkdtemp(prefix="torvane-together-out.")
    account = os.path.join(work, FILE)
    # The player loses 10 a hand and the computer wins its stake, at most 50:
    # both stay within 16 bits for the hands of one round.
    start = encode(30000, 1000, 10, 10)
    assert 1000 + 50 * args.hands <= 32767
    games = {}
    statuses = {}
    ended = []
    outputs = {}
    failures = []
    reads = []
    bad = []
    seen = set()
    stop = threading.Event()

    def read_often():
        while not stop.is_set():
            try:
                with open(account, "rb") as f:
                    data = f.read()
            except OSError as e:
                data = f"({e.strerror})".encode()
            reads.append(1)
            if possible_state(data):
                seen.add(data)
            elif len(bad) < 20:
                bad.append(data)

    reader = threading.Thread(target=read_often)
    started = time.monotonic()
    keys = b"k2" + ACCOUNT.encode() + b"\r" + b"84444" * args.hands + b"x"
    try:
        with open(account, "wb") as f:
            f.write(start)
        reader.start()
        for _ in range(args.rounds):
            # No game runs now: the round starts from the same file.
            with open(account + ".new", "wb") as f:
                f.write(start)
            os.rename(account + ".new", account)
            pending = {}
            for _ in range(args.games):
                out = os.path.join(reports, str(len(ended) + len(games)))
                pid, master = spawn_leader(args.binary, work, out)
                games[pid] = master
                pending[pid] = keys
                outputs[pid] = out
            # Types ahead for all games at once, as fast as their terminals take it.
            while any(pending.values()):
                for pid, master in games.items():
                    if pending.get(pid):
                        pending[pid] = pump(master, pending[pid], 0.005)
            statuses.clear()
            end_by_keys(games, statuses)
            for pid, master in games.items():
                os.close(master)
                # The run-time stop's message, the second line of its report.
                message = (open(outputs[pid]).read().splitlines()[1:2] or [""])[0]
                ended.append((statuses[pid], message))
            games.clear()
    finally:
        stop.set()
        if reader.is_alive():
            reader.join()
        for pid, master in games.items():
            if pid not in statuses:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            os.close(master)
        left = [n for n in os.listdir(work) if n != FILE]
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(reports, ignore_errors=True)
    seconds = time.monotonic() - started
    print(f"together: {args.rounds} rounds of {args.games} games, {seconds:.1f} s, {len(reads)} reads of the "
          f"account file, {len(seen)} different states seen, {len(bad)} bad reads, exit statuses "
          f"{sorted(status for status, _ in ended)}, {len(left)} other files left")
    for data in bad:
        failures.append(f"a read found {data.hex(' ') if data else 'nothing'}")
    for status, message in ended:
        if status != 0:
            failures.append(f"a game ended with status {status}" + (f": {message}" if message else ""))
    if left:
        failures.append(f"files left beside the account file: {left}")
    if len(seen) < args.games * args.rounds:
        failures.append("too few saves were seen: the games did not play")
    return verdict(failures)


def play_one_hand(binary, work):
    """Loads the account, begins a hand (which saves) and leaves with "x" in
    it. Returns the exit status."""
    pid, master = spawn_leader(binary, work)
    statuses = {}
    try:
        pump(master, b"k2" + ACCOUNT.encode() + b"\r84x", 1.0)
        end_by_keys({pid: master}, statuses)
        return statuses[pid]
    finally:
        if pid not in statuses:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        os.close(master)


def links(args):
    work = tempfile.mkdtemp(prefix="torvane-links.")
    old = encode(700, 1300, 20, 40)
    failures = []

    def saved(path):
        """The file holds a save of the loaded 700: the player staked 10."""
        data = open(path, "rb").read()
        return possible_state(data) and struct.unpack("<hhhh", data)[0::2] == (690, 10)

    def check(label, ok):
        print(("ok: " if ok else "FAIL: ") + label)
        if not ok:
            failures.append(label)

    try:
        # A symbolic link into a folder of its own.
        shared = os.path.join(work, "shared")
        os.mkdir(shared)
        target = os.path.join(shared, FILE)
        with open(target, "wb") as f:
            f.write(old)
        os.symlink("shared/" + FILE, os.path.join(work, FILE))
        status = play_one_hand(args.binary, work)
        check(f"symbolic link: status {status}", status == 0)
        check("symbolic link: still a link", os.path.islink(os.path.join(work, FILE)))
        check("symbolic link: its target holds the save", saved(target))
        check("symbolic link: nothing else left",
              os.listdir(shared) == [FILE] and sorted(os.listdir(work)) == [FILE, "shared"])
        shutil.rmtree(shared)
        os.unlink(os.path.join(work, FILE))

        # Two hard links.
        account = os.path.join(work, FILE)
        with open(account, "wb") as f:
            f.write(old)
        other = os.path.join(work, "other.dat")
        os.link(account, other)
        status = play_one_hand(args.binary, work)
        check(f"hard link: status {status}", status == 0)
        check("hard link: both names hold the save",
              saved(account) and open(other, "rb").read() == open(account, "rb").read())
        check("hard link: still one file", os.stat(account).st_nlink == 2 and os.path.samefile(account, other))
        check("hard link: nothing else left", sorted(os.listdir(work)) == [FILE, "other.dat"])
        os.unlink(other)
        os.unlink(account)

        # Another's file, as root.
        if os.geteuid() != 0:
            print("SKIP: owner, group and mode kept: needs root to give the file to uid 65534")
        else:
            with open(account, "wb") as f:
                f.write(old)
            os.chown(account, 65534, 65534)
            os.chmod(account, 0o640)
            status = play_one_hand(args.binary, work)
            info = os.stat(account)
            check(f"owner: status {status}", status == 0)
            check("owner: the file holds the save", saved(account))
            check(f"owner: uid {info.st_uid}, gid {info.st_gid}, mode {info.st_mode & 0o7777:o}",
                  (info.st_uid, info.st_gid, info.st_mode & 0o7777) == (65534, 65534, 0o640))
            check("owner: nothing else left", os.listdir(work) == [FILE])
    finally:
        shutil.rmtree(work, ignore_errors=True)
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
    return verdict(failures)


def hang_up(args):
    failures = []
    # On the title; in a hand, after a stand, while the computer plays out.
    for where, keys in (("a key read", b""), ("a pause", b"k1t\r842")):
        work = tempfile.mkdtemp(prefix="torvane-hangup.")
        report_path = os.path.join(work, "stdout")
        try:
            game, master = spawn_leader(args.binary, work, report_path)
            pump(master, keys, 0.6)
            closed = time.monotonic()
            os.close(master)
            _, status = os.waitpid(game, 0)
            ended = time.monotonic() - closed
            status = os.waitstatus_to_exitcode(status)
            report = open(report_path).read()
            print(f"hang-up in {where}: status {status} after {ended * 1000:.0f} ms")
            if status != 129:
                failures.append(f"hang-up in {where}: status {status}, not 129")
            if report:
                failures.append(f"hang-up in {where}: a report of the stop: {report!r}")
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return verdict(failures)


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
        if args.message is not None and error != args.message + "\n":
            failures.append(f"standard error: {error!r}, not {args.message!r}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return verdict(failures)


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
    t = sub.add_parser("together")
    t.add_argument("binary")
    t.add_argument("--games", type=int, default=4)
    t.add_argument("--hands", type=int, default=600)
    t.add_argument("--rounds", type=int, default=4)
    n = sub.add_parser("links")
    n.add_argument("binary")
    h = sub.add_parser("hang-up")
    h.add_argument("binary")
    r = sub.add_parser("refused")
    r.add_argument("binary")
    r.add_argument("type")
    r.add_argument("--message", default=None, help="the exact line expected on standard error")
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)
    commands = {"kill-save": kill_save, "close-input": close_input, "together": together, "links": links,
                "hang-up": hang_up, "refused": refused}
    return commands[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
