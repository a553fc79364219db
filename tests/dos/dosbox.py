"""Runs a DOS program under DOSBox without a display, for the end-to-end
tests: in a folder of its own (mounted as drive C:, or another letter), with
a configuration of its own and HOME pointed into that folder (DOSBox writes
its default configuration there), on a PC with a serial port on COM1, as
most have, through RUN.EXE, which runs the program with the keys file as
standard input and standard output in OUT.TXT, then dumps the screen from
video memory and writes the exit status."""

import os
import shutil
import subprocess
import tempfile
from dataclasses import dataclass, field

COLUMNS = 80
ROWS = 25


@dataclass
class Run:
    status: int  # ERRORLEVEL
    how: int  # 0 an exit, 1 Ctrl-C through DOS, 2 a critical error
    cursor: tuple  # (column, row) from 1
    mode: int
    vectors: str  # "kept" when int 23h and 1Bh are as before the run
    returns: int  # how often the handler of a raised Ctrl-C or Ctrl-Break returned
    cells: bytes  # 4000 bytes of video memory: character, attribute
    output: bytes  # standard output
    files: dict = field(default_factory=dict)  # the folder's files afterwards, by name
    # From RUN.EXE's watch: timer counts (1193182 a second) from the start to
    # the first key read or output, and the bytes of memory the program took.
    startup_counts: int = None
    memory_used: int = None
    stack_used: int = None  # bytes of its stack the program reached
    critical_answer: int = None  # the answer to a raised critical error: 1 Retry, 2 Abort, 3 Fail
    key_read_cells: bytes = None  # video memory at the key read RUN.EXE's /D option names

    def rows(self, cells=None):
        """The screen (at the end, or `cells`) as 25 strings of 80
        characters (bytes as Latin-1)."""
        chars = (self.cells if cells is None else cells)[0::2].decode("latin-1")
        return [chars[r * COLUMNS:(r + 1) * COLUMNS] for r in range(ROWS)]

    def attributes(self):
        return set(self.cells[1::2])


def run(programs, keys=b"", files=None, run_options="", timeout=30, cycles="max", patch=None,
        keyboard=None, drive_letter="c"):
    """Runs programs[0] (paths; all are copied into the folder) with `keys`
    as standard input; `patch`, if given, changes the first program's bytes.
    With `keyboard`, a list of (character, scan code), the program reads
    the keyboard instead: RUN.EXE types those keys into the BIOS's buffer. `files` maps names to bytes written beforehand (a
    name ending in "/" to a folder made beforehand). The folder is mounted
    as `drive_letter`."""
    work = tempfile.mkdtemp(prefix="torvane-dosbox-")
    try:
        drive, home = prepare(work, programs)
        if patch is not None:
            first = os.path.join(drive, os.path.basename(programs[0]).upper())
            with open(first, "rb") as f:
                data = patch(f.read())
            with open(first, "wb") as f:
                f.write(data)
        for name, data in (files or {}).items():
            if name.endswith("/"):  # a folder
                os.mkdir(os.path.join(drive, name))
                continue
            with open(os.path.join(drive, name), "wb") as f:
                f.write(data)
        with open(os.path.join(drive, "KEYS.BIN"), "wb") as f:
            f.write(keys)
        redirect = "< KEYS.BIN"
        if keyboard is not None:
            with open(os.path.join(drive, "KBD.BIN"), "wb") as f:
                f.write(bytes(b for key in keyboard for b in key))
            run_options += " /S00"
            redirect = ""
        program = os.path.basename(programs[0]).upper()
        conf = os.path.join(work, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(configuration(drive, f"RUN.EXE {run_options} {program} {redirect} > OUT.TXT",
                                  drive_letter, cycles))
        before = set(os.listdir(drive))
        env = dict(os.environ, HOME=home, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        env.pop("DISPLAY", None)
        subprocess.run([os.environ.get("DOSBOX", "dosbox"), "-conf", conf, "-noconsole"], env=env, cwd=work,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       stdin=subprocess.DEVNULL, timeout=timeout, check=False)
        return result(drive, programs, before)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def prepare(work, programs):
    """The folders of a run in `work`: the drive, with the programs copied
    into it under their DOS names, and the home folder DOSBox writes into."""
    drive = os.path.join(work, "c")
    home = os.path.join(work, "home")
    os.mkdir(drive)
    os.mkdir(home)
    for path in programs:
        shutil.copy(path, os.path.join(drive, os.path.basename(path).upper()))
    return drive, home


def configuration(drive, command, drive_letter="c", cycles="max"):
    """DOSBox's configuration: the PC the tests run on, with the folder
    `drive` mounted as `drive_letter`, running `command` and then leaving."""
    return f"""[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=4
[cpu]
core=normal
cycles={cycles}
[mixer]
nosound=true
[speaker]
pcspeaker=false
[serial]
serial1=dummy
serial2=disabled
[autoexec]
mount {drive_letter} "{drive}"
{drive_letter}:
{command}
exit
"""


def result(drive, programs, before):
    """What RUN.EXE left in the folder `drive` after its run of programs[0],
    with the folder's other files (`before`: the names there beforehand)."""
    result_path = os.path.join(drive, "RESULT.TXT")
    if not os.path.exists(result_path):
        raise AssertionError("RUN.EXE wrote no result: the program did not end")
    fields = {}
    with open(result_path, "rb") as f:
        for line in f.read().decode("ascii").splitlines():
            key, _, value = line.partition(" ")
            fields[key] = value
    with open(os.path.join(drive, "SCREEN.BIN"), "rb") as f:
        cells = f.read()
    with open(os.path.join(drive, "OUT.TXT"), "rb") as f:
        output = f.read()
    key_read_cells = None
    if os.path.exists(os.path.join(drive, "KEYREAD.BIN")):
        with open(os.path.join(drive, "KEYREAD.BIN"), "rb") as f:
            key_read_cells = f.read()
    harness = {"RUN.EXE", "KEYS.BIN", "KBD.BIN", "OUT.TXT", "RESULT.TXT", "SCREEN.BIN",
               "KEYREAD.BIN"}
    harness |= {os.path.basename(p).upper() for p in programs}
    found = {}
    for name in sorted(set(os.listdir(drive)) | before):
        path = os.path.join(drive, name)
        if name not in harness and os.path.isfile(path):
            with open(path, "rb") as f:
                found[name] = f.read()
    column, row = (int(v) for v in fields["cursor"].split())
    return Run(status=int(fields["status"]), how=int(fields["how"]), cursor=(column, row),
               mode=int(fields["mode"]), vectors=fields["vectors"],
               returns=int(fields["returns"]), cells=cells,
               output=output, files=found,
               startup_counts=int(fields["startup_counts"]) if "startup_counts" in fields else None,
               memory_used=int(fields["memory_used"]) if "memory_used" in fields else None,
               stack_used=int(fields["stack_used"]) if "stack_used" in fields else None,
               critical_answer=(int(fields["critical_answer"]) if "critical_answer" in fields
                                else None),
               key_read_cells=key_read_cells)
