#!/usr/bin/env python3
"""The account file in a sticky folder that everyone may write, as /tmp.

shared_folder.py BIN

As root, in a folder of mode 1777, beside root's private folder (mode 0700):
another user's (uid 65534) link to a private file, their link that leads
into the private folder where nothing is, and a second name (a hard link,
made by root) of a private file. Each is played as a new account of its
name, with a hand begun (which saves), and loaded: the links are refused
with "Access denied", the second name is given a file of its own by the
rename. Then the player's own link there: its target holds the save. The
private files and folders stay byte-, owner- and mode-identical, nothing is
made outside the working folder, and no temporary file is left.

The pseudo-terminal helpers come from pty_driver.py (standard library only).
"""
import os
import shutil
import struct
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pty_driver  # noqa: E402

OTHER = 65534
SECRET = pty_driver.encode(700, 1300, 20, 40)


def play(binary, work, keys):
    """Runs the game in `work` with `keys` typed ahead, then "x" whenever it
    waits. Returns its exit status and the message of a run-time stop."""
    report = os.path.join(os.path.dirname(work), "report")
    pid, master = pty_driver.spawn_leader(binary, work, stdout_path=report)
    statuses = {}
    try:
        pty_driver.pump(master, keys, 1.0)
        pty_driver.end_by_keys({pid: master}, statuses)
    finally:
        if pid not in statuses:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
        os.close(master)
    lines = open(report, encoding="latin-1").read().splitlines()
    return statuses.get(pid), lines[1] if len(lines) > 1 else ""


def snapshot(top):
    """Every entry below `top`: its kind, bytes, owner, group and mode."""
    seen = {}
    for folder, folders, files in os.walk(top):
        for name in folders + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            data = open(path, "rb").read() if os.path.isfile(path) and not os.path.islink(path) else b""
            seen[os.path.relpath(path, top)] = (info.st_mode, info.st_uid, info.st_gid, info.st_nlink, data)
    return seen


def main():
    binary = os.path.abspath(sys.argv[1])
    if os.geteuid() != 0:
        print("SKIP: the shared-folder test needs root, to lay out entries of uid 65534 beside root's")
        return 0
    base = tempfile.mkdtemp(prefix="torvane-shared.")
    failures = []

    def check(label, ok):
        print(("ok: " if ok else "FAIL: ") + label)
        if not ok:
            failures.append(label)

    try:
        os.chmod(base, 0o755)
        private = os.path.join(base, "private")
        os.mkdir(private, 0o700)
        os.mkdir(os.path.join(private, "empty"), 0o700)
        secret = os.path.join(private, "secret.dat")
        with open(secret, "wb") as f:
            f.write(SECRET)
        os.chmod(secret, 0o600)
        work = os.path.join(base, "tmp")
        os.mkdir(work)
        os.chmod(work, 0o1777)
        account = os.path.join(work, pty_driver.FILE)
        before = snapshot(private)

        def others_link(target):
            os.symlink(target, account)
            os.lchown(account, OTHER, OTHER)

        cases = [
            ("another's link to a private file", lambda: others_link("../private/secret.dat"), "Access denied"),
            ("another's link into the private folder, leading nowhere",
             lambda: others_link("../private/empty/" + pty_driver.FILE), "Access denied"),
            ("a second name of a private file", lambda: os.link(secret, account), ""),
        ]
        for label, lay_out, refused in cases:
            for how, keys in (("new account", b"k1" + pty_driver.ACCOUNT.encode() + b"\r84x"),
                              ("load", b"k2" + pty_driver.ACCOUNT.encode() + b"\r84x")):
                for name in os.listdir(work):
                    os.unlink(os.path.join(work, name))
                lay_out()
                status, message = play(binary, work, keys)
                if refused:
                    check(f"{label}, {how}: status {status}, {message!r}", (status, message) == (217, refused))
                    check(f"{label}, {how}: the link is as it was", os.path.islink(account)
                          and os.lstat(account).st_uid == OTHER)
                else:
                    info = os.lstat(account)
                    data = open(account, "rb").read()
                    check(f"{label}, {how}: status {status}", status == 0)
                    check(f"{label}, {how}: the name has a file of its own that holds the save",
                          info.st_nlink == 1 and pty_driver.possible_state(data) and data != SECRET)
                    check(f"{label}, {how}: with the private file's owner and mode",
                          (info.st_uid, info.st_mode & 0o7777) == (0, 0o600))
                check(f"{label}, {how}: nothing else in the working folder", os.listdir(work) == [pty_driver.FILE])
                check(f"{label}, {how}: the private folder as it was", snapshot(private) == before)
                check(f"{label}, {how}: nothing made beside them", sorted(os.listdir(base)) == ["private", "report", "tmp"])

        # The player's own link in the shared folder is followed: its target holds the save.
        own = os.path.join(private, "own.dat")
        with open(own, "wb") as f:
            f.write(SECRET)
        os.chmod(own, 0o600)
        before = snapshot(private)
        for name in os.listdir(work):
            os.unlink(os.path.join(work, name))
        os.symlink("../private/own.dat", account)
        status, message = play(binary, work, b"k2" + pty_driver.ACCOUNT.encode() + b"\r84x")
        data = open(own, "rb").read()
        check(f"the player's own link: status {status} {message}", status == 0)
        check("the player's own link: still a link", os.path.islink(account))
        check("the player's own link: its target holds the save",
              pty_driver.possible_state(data) and struct.unpack("<hhhh", data)[0::2] == (690, 10))
        after = snapshot(private)
        before["own.dat"] = before["own.dat"][:4] + (data,)
        check("the player's own link: its target's owner and mode, and nothing else changed", after == before)
        check("the player's own link: nothing else in the working folder", os.listdir(work) == [pty_driver.FILE])
    finally:
        shutil.rmtree(base, ignore_errors=True)
    return pty_driver.verdict(failures)


if __name__ == "__main__":
    sys.exit(main())
