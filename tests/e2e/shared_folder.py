#!/usr/bin/env python3
"""The account file in folders that others may change.

shared_folder.py BIN

As root, beside root's private folder (mode 0700, its file mode 0600), in a
sticky folder that everyone may write (1777), in folders another user (uid
65534) owns (0755 and 1777) and in a sticky folder its group may write
(1775, that user's group): that user's link to a private file, their link
leading into the private folder where nothing is, a chain of root's link
through theirs, root's link through their folder link in the middle of the
way, a second name of a link of root's, their link in their folders and a
group member's link; and second names (hard links) of a private file. Each
is played as a new account of its name, with a hand begun (which saves),
and loaded: the links are refused ("Access denied" at the save, "not found"
at the load), a second name is given a file of its own by the rename and
loads as no account. Root's own links in the sticky folder are refused as
well: its link to its private file, and its link to its private folder,
each moved there by that user from a folder their group may write, and a
link root put there itself. Then that user swapping a folder link in the
middle of the way during the betting, and their second name of a private
file, loaded, then swapped for a file of their own.
Everything outside the working folder stays byte-, owner- and
mode-identical, nothing is made there, and no temporary file is left.

All of it runs twice, with fs.protected_symlinks at 0 and at 1, set for the
test and put back: the game's own rule must hold whatever the kernel's is.

The pseudo-terminal helpers come from pty_driver.py (standard library only).
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The helpers' byte code is not written beside them, into the source tree.
sys.dont_write_bytecode = True
import pty_driver  # noqa: E402

OTHER = 65534
SECRET = pty_driver.encode(700, 1300, 20, 40)
THEIRS = pty_driver.encode(1, 2, 3, 4)
SYSCTL = "/proc/sys/fs/protected_symlinks"
SKIP = 77

NEW = b"k1" + pty_driver.ACCOUNT.encode() + b"\r84x"
# A load that is refused asks again: "84x" is no account either, then "x" ends.
LOAD = b"k2" + pty_driver.ACCOUNT.encode() + b"\r84x\rx\r"


def play(binary, work, keys, meanwhile=None, more=b""):
    """Runs the game in `work` with `keys` typed ahead; then `meanwhile()`
    and `more` keys, if given; then "x" whenever it waits. Returns its exit
    status, the message of a run-time stop and what it drew while the keys
    were typed."""
    report = os.path.join(os.path.dirname(work), "report")
    pid, master = pty_driver.spawn_leader(binary, work, stdout_path=report)
    statuses = {}
    seen = bytearray()
    try:
        pty_driver.pump(master, keys, 0.6, seen)
        if meanwhile is not None:
            meanwhile()
            pty_driver.pump(master, more, 0.6, seen)
        pty_driver.end_by_keys({pid: master}, statuses)
    finally:
        if pid not in statuses:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
        os.close(master)
    lines = open(report, encoding="latin-1").read().splitlines()
    os.unlink(report)
    return statuses.get(pid), lines[1] if len(lines) > 1 else "", bytes(seen)


def snapshot(top, leave_out):
    """Every entry below `top` but those in `leave_out`: its kind, bytes, link
    target, owner, group, mode and file number."""
    seen = {}
    for folder, folders, files in os.walk(top):
        for name in folders + files:
            path = os.path.join(folder, name)
            if path in leave_out or os.path.dirname(path) in leave_out:
                continue
            info = os.lstat(path)
            link = os.path.islink(path)
            data = os.readlink(path) if link else open(path, "rb").read() if os.path.isfile(path) else b""
            seen[os.path.relpath(path, top)] = (info.st_mode, info.st_uid, info.st_gid, info.st_ino, data)
    return seen


def others_link(target, at):
    os.symlink(target, at)
    os.lchown(at, OTHER, OTHER)


def moved_by_other(source, to):
    """Renames `source` to `to` as the other user, as anyone may who can
    write both folders: the sticky bit of `to`'s folder does not stop it."""
    pid = os.fork()
    if pid == 0:
        try:
            os.setgroups([])
            os.setgid(OTHER)
            os.setuid(OTHER)
            os.rename(source, to)
            os._exit(0)
        except OSError:
            os._exit(1)
    _, status = os.waitpid(pid, 0)
    if status != 0:
        raise RuntimeError(f"the other user could not move {source} to {to}")


def roots_link_moved_in(target, group_folder, at):
    """Root's link to `target`, made in the folder that the other user's
    group may write, and moved by that user to `at`."""
    staged = os.path.join(group_folder, "staged")
    os.symlink(target, staged)
    moved_by_other(staged, at)


def main():
    binary = os.path.abspath(sys.argv[1])
    if os.geteuid() != 0:
        print("SKIP: the shared-folder test needs root, to lay out entries of uid 65534 beside root's")
        return SKIP
    try:
        with open(SYSCTL) as f:
            setting = f.read().strip()
        with open(SYSCTL, "w") as f:
            f.write(setting)
    except OSError as e:
        print(f"SKIP: {SYSCTL} cannot be set here ({e}); the test plays at 0 and at 1")
        return SKIP
    base = tempfile.mkdtemp(prefix="torvane-shared.")
    failures = []

    def check(label, ok):
        print(("ok: " if ok else "FAIL: ") + label)
        if not ok:
            failures.append(label)

    private = os.path.join(base, "private")
    secret = os.path.join(private, "secret.dat")
    works = {"tmp": (0o1777, 0, 0), "theirs": (0o755, OTHER, OTHER),
             "theirs-tmp": (0o1777, OTHER, OTHER), "group": (0o1775, 0, OTHER),
             "group-plain": (0o775, 0, OTHER)}

    def lay_out_base():
        for name in os.listdir(base):
            path = os.path.join(base, name)
            shutil.rmtree(path) if os.path.isdir(path) and not os.path.islink(path) else os.unlink(path)
        os.mkdir(private, 0o700)
        os.mkdir(os.path.join(private, "empty"), 0o700)
        for name, data in (("secret.dat", SECRET), ("own.dat", SECRET)):
            with open(os.path.join(private, name), "wb") as f:
                f.write(data)
            os.chmod(os.path.join(private, name), 0o600)
        # A link of root's with an absolute target, which leads there from anywhere.
        os.symlink(secret, os.path.join(private, "abs"))
        for name, (mode, uid, gid) in works.items():
            os.mkdir(os.path.join(base, name))
            os.chown(os.path.join(base, name), uid, gid)
            os.chmod(os.path.join(base, name), mode)

    def at(work, name=pty_driver.FILE):
        return os.path.join(base, work, name)

    # What each layout is: a label, its working folder, how it is laid out,
    # and whether its name is refused or given a file of its own.
    layouts = [
        ("another's link to a private file", "tmp",
         lambda: others_link("../private/secret.dat", at("tmp")), "refused"),
        ("another's link into the private folder, leading nowhere", "tmp",
         lambda: others_link("../private/empty/" + pty_driver.FILE, at("tmp")), "refused"),
        ("a chain: root's link to another's link to a private file", "tmp",
         lambda: (others_link("../private/secret.dat", at("tmp", "hop")), os.symlink("hop", at("tmp"))),
         "refused"),
        ("root's link through another's folder link in the middle", "tmp",
         lambda: (others_link("../private", at("tmp", "nd")), os.symlink("nd/secret.dat", at("tmp"))),
         "refused"),
        ("a second name of root's link", "tmp",
         lambda: os.link(os.path.join(private, "abs"), at("tmp"), follow_symlinks=False), "refused"),
        ("another's link in their folder", "theirs",
         lambda: others_link("../private/secret.dat", at("theirs")), "refused"),
        ("another's link in their sticky folder", "theirs-tmp",
         lambda: others_link("../private/secret.dat", at("theirs-tmp")), "refused"),
        ("a group member's link in a sticky folder its group may write", "group",
         lambda: others_link("../private/secret.dat", at("group")), "refused"),
        ("root's link to its private file, moved in by another", "tmp",
         lambda: roots_link_moved_in(secret, os.path.join(base, "group-plain"), at("tmp")), "refused"),
        ("root's link to its private folder, moved in by another", "tmp",
         lambda: roots_link_moved_in(private, os.path.join(base, "group-plain"), at("tmp")), "refused"),
        ("root's own link in the sticky folder", "tmp",
         lambda: os.symlink("../private/own.dat", at("tmp")), "refused"),
        ("a second name of a private file", "tmp", lambda: os.link(secret, at("tmp")), "replaced"),
        ("a second name of a private file in another's folder", "theirs",
         lambda: os.link(secret, at("theirs")), "replaced"),
        ("a second name of a private file in another's sticky folder", "theirs-tmp",
         lambda: os.link(secret, at("theirs-tmp")), "replaced"),
    ]

    def outside(work):
        return snapshot(base, {os.path.join(base, work), os.path.join(base, "report")})

    def run_layouts(sysctl):
        for label, work, lay_out, expected in layouts:
            for how, keys in (("new account", NEW), ("load", LOAD)):
                lay_out_base()
                lay_out()
                here = os.path.join(base, work)
                names = sorted(os.listdir(here))
                before = outside(work)
                status, message, seen = play(binary, here, keys)
                what = f"{sysctl}, {label}, {how}"
                if how == "load":
                    # No account is found: no table is drawn, with the
                    # private file's bytes as money or otherwise.
                    check(f"{what}: no table shown", b"BET:" not in seen)
                account = at(work)
                if expected == "refused":
                    wanted = (217, "Access denied") if how == "new account" else (0, "")
                    check(f"{what}: status {status}, {message!r}", (status, message) == wanted)
                    check(f"{what}: the link is as it was", os.path.islink(account))
                elif how == "load":
                    # No account is found, so nothing is saved: the name
                    # still names the private file, which stays as it was.
                    check(f"{what}: status {status}, {message!r}", (status, message) == (0, ""))
                    check(f"{what}: the name as it was", os.lstat(account).st_nlink == 2)
                else:
                    info = os.lstat(account)
                    data = open(account, "rb").read()
                    check(f"{what}: status {status}, {message!r}", status == 0)
                    check(f"{what}: the name has a file of its own that holds the save",
                          info.st_nlink == 1 and pty_driver.possible_state(data) and data != SECRET)
                    check(f"{what}: with the private file's owner and mode",
                          (info.st_uid, info.st_mode & 0o7777) == (0, 0o600))
                check(f"{what}: nothing else in the working folder", sorted(os.listdir(here)) == names)
                check(f"{what}: everything outside it as it was", outside(work) == before)

        # Root's own link through another's folder link, which leads into the
        # private folder at the load and is swapped for their own folder
        # during the betting: the save that follows would hand them what the
        # load showed of the private file.
        lay_out_base()
        theirs = os.path.join(base, "theirs", "secret.dat")
        with open(theirs, "wb") as f:
            f.write(THEIRS)
        os.chown(theirs, OTHER, OTHER)
        others_link("../private", at("tmp", "nd"))
        os.symlink("nd/secret.dat", at("tmp"))
        before = snapshot(private, set())

        def swap():
            os.symlink("../theirs", at("tmp", "nd.new"))
            os.lchown(at("tmp", "nd.new"), OTHER, OTHER)
            os.rename(at("tmp", "nd.new"), at("tmp", "nd"))

        status, message, _ = play(binary, os.path.join(base, "tmp"), b"k2" + pty_driver.ACCOUNT.encode() + b"\r",
                               swap, b"84\rx\r")
        what = f"{sysctl}, a folder link swapped during the betting"
        check(f"{what}: status {status} {message!r}", (status, message) == (0, ""))
        check(f"{what}: their file as it was", open(theirs, "rb").read() == THEIRS)
        check(f"{what}: the private folder as it was", snapshot(private, set()) == before)

        # A second name of root's private file in that user's folder, loaded,
        # then swapped for a file of their own during the betting: the save
        # that follows would hand them what the load showed of it.
        lay_out_base()
        os.link(secret, at("theirs"))
        before = snapshot(private, set())

        def swap_name():
            os.unlink(at("theirs"))
            with open(at("theirs"), "wb"):
                pass
            os.chown(at("theirs"), OTHER, OTHER)

        status, message, _ = play(binary, os.path.join(base, "theirs"),
                               b"k2" + pty_driver.ACCOUNT.encode() + b"\r", swap_name, b"84\rx\r")
        what = f"{sysctl}, a second name loaded and swapped during the betting"
        data = open(at("theirs"), "rb").read()
        check(f"{what}: status {status} {message!r}", (status, message) == (0, ""))
        check(f"{what}: their file as they left it, {data!r}", data == b"")
        check(f"{what}: the private folder as it was", snapshot(private, set()) == before)

    try:
        os.chmod(base, 0o755)
        for value in ("0", "1"):
            with open(SYSCTL, "w") as f:
                f.write(value)
            run_layouts(f"protected_symlinks={value}")
    finally:
        with open(SYSCTL, "w") as f:
            f.write(setting)
        shutil.rmtree(base, ignore_errors=True)
    return pty_driver.verdict(failures)


if __name__ == "__main__":
    sys.exit(main())
