"""The DOS releases: cpack in the build folder makes torvane-VERSION-dos.zip
(TORVANE.EXE as built, README.TXT and LICENSE.TXT side by side) and
torvane-VERSION-freedos.zip in FreeDOS's package layout. Every name is 8.3
in capitals; every text is ASCII in DOS line ends (CR LF) with no line over
78 columns; README.TXT names every key of the manual page's key table as
the manual page does; the package's description (LSM) carries the build's
version; and the sources in the FreeDOS package build the same TORVANE.EXE.

    python3 package_test.py SOURCE_DIR BUILD_DIR VERSION"""

import io
import os
import re
import subprocess
import sys
import tempfile
import zipfile

TEXT_COLUMNS = 78
# A name DOS takes as it is: up to 8 characters, a dot and up to 3, capitals.
DOS_NAME = re.compile(r"^[A-Z0-9_$~!#%&@^'(){}-]{1,8}(\.[A-Z0-9_$~!#%&@^'(){}-]{1,3})?$")
LSM_FIELDS = ("Title", "Version", "Entered-date", "Description", "Keywords", "Author",
              "Maintained-by", "Primary-site", "Platforms", "Copying-policy")

# Each ZIP: its name after the version, and what each of its files is.
PACKAGES = {
    "dos": {"TORVANE.EXE": "program", "README.TXT": "readme", "LICENSE.TXT": "licence"},
    "freedos": {
        "APPINFO/TORVANE.LSM": "lsm",
        "GAMES/TORVANE/TORVANE.EXE": "program",
        "DOC/TORVANE/README.TXT": "readme",
        "DOC/TORVANE/LICENSE.TXT": "licence",
        "LINKS/TORVANE.BAT": "link",
        "SOURCE/TORVANE/SOURCES.ZIP": "sources",
    },
}


def dos_text(name, data):
    """The lines of a text as DOS's TYPE and EDIT show it."""
    assert all(b < 0x80 for b in data), f"{name} is not ASCII"
    assert data.endswith(b"\r\n"), f"{name} does not end in CR LF"
    assert data.count(b"\n") == data.count(b"\r\n") == data.count(b"\r"), (
        f"{name} has a line end that is not CR LF")
    lines = data.decode("ascii").split("\r\n")[:-1]
    for number, line in enumerate(lines, 1):
        assert len(line) <= TEXT_COLUMNS, f"{name} line {number} has {len(line)} columns: {line!r}"
        assert "\t" not in line and all(c >= " " for c in line), f"{name} line {number}: {line!r}"
    return lines


def manual_keys(source):
    """The key table of the manual page's HOW TO PLAY: each key with what
    it does, as "acts as K", its label ("ADD THE BET:") or its first words."""
    with open(os.path.join(source, "man", "torvane.6"), encoding="utf-8") as f:
        page = f.read()
    section = page.split(".SH HOW TO PLAY\n", 1)[1].split("\n.SH ", 1)[0]
    keys = []
    for entry in re.findall(r"^\.TP\n\.B (\S+)\n(.*?)(?=^\.(?:TP|PP|SS)\b)", section, re.M | re.S):
        key, body = entry
        text = " ".join(re.sub(r"^\.BR? ", "", line) for line in body.splitlines())
        text = re.sub(r"\s+", " ", text.replace("\\-", "-")).strip()
        acts = re.search(r"acts as (\S+?) ?\.", text)
        label = re.match(r"([A-Z][A-Z ]+):", text)
        if acts:
            what = f"acts as {acts.group(1)}"
        elif label:
            what = label.group(0)
        else:
            what = text.split(".")[0].lower()
        keys.append((key, what))
    assert len(keys) >= 14, f"the manual page's key table was not found: {keys}"
    return keys


def check_readme(name, lines, source, version):
    text = "\n".join(lines)
    assert f"Version {version}" in lines, f"{name} does not give the version {version}"
    for needed in ("MS-DOS", "FreeDOS", "DOSBox", "80386", "NAME.DAT", "LICENSE.TXT",
                   "Ctrl-Break"):
        assert needed in text, f"{name} does not mention {needed}"
    for status in ("0", "130", "217"):
        assert any(re.match(rf"^ +{status} ", line) for line in lines), (
            f"{name} does not list ERRORLEVEL {status}")
    for key, what in manual_keys(source):
        rows = [line for line in lines if re.match(rf"^ +{re.escape(key)} +\S", line)]
        assert any(what.lower() in row.lower() for row in rows), (
            f"{name} has no row for the key {key} ({what!r}): {rows}")


def check_lsm(name, lines, version):
    assert lines[0] == "Begin3" and lines[-1] == "End", f"{name} is no LSM: {lines}"
    fields = {}
    for line in lines[1:-1]:
        field, colon, value = line.partition(":")
        if colon and not field.startswith(" "):
            fields[field] = value.strip()
    for field in LSM_FIELDS:
        assert fields.get(field), f"{name} has no {field}: {fields}"
    assert fields["Title"] == "TORVANE" and fields["Version"] == version, fields
    assert re.match(r"^\d{4}-\d{2}-\d{2}$", fields["Entered-date"]), fields["Entered-date"]
    assert fields["Copying-policy"] == "MIT", fields


def check_link(name, lines, program):
    """The batch file starts the program where the package puts it."""
    commands = [line for line in lines if not line.upper().startswith(("@ECHO", "REM"))]
    assert commands == ["%DOSDIR%\\" + program.replace("/", "\\")], commands


def check_sources(data, build):
    """The sources build the DOS program byte for byte."""
    with tempfile.TemporaryDirectory(prefix="torvane-dos-sources-") as work:
        source = os.path.join(work, "source")
        with zipfile.ZipFile(io.BytesIO(data)) as z:
            z.extractall(source)
        out = os.path.join(work, "build")
        subprocess.run(["cmake", "-S", source, "-B", out, "-G", "Ninja", "-DTORVANE_TESTS=OFF",
                        f"-DCMAKE_TOOLCHAIN_FILE={os.path.join(source, 'cmake', 'dos.cmake')}"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", out, "--parallel", "4"], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(out, "TORVANE.EXE"), "rb") as f, \
                open(os.path.join(build, "TORVANE.EXE"), "rb") as g:
            assert f.read() == g.read(), "the sources do not build the TORVANE.EXE of the build"


def main(source, build, version):
    with open(os.path.join(build, "TORVANE.EXE"), "rb") as f:
        program_bytes = f.read()
    with tempfile.TemporaryDirectory(prefix="torvane-dos-package-") as out:
        subprocess.run(["cpack", "-B", out, "--config", os.path.join(build, "CPackConfig.cmake")],
                       check=True, stdout=subprocess.DEVNULL)
        for package, layout in PACKAGES.items():
            path = os.path.join(out, f"torvane-{version}-{package}.zip")
            assert os.path.exists(path), f"no {path}: {os.listdir(out)}"
            with zipfile.ZipFile(path) as z:
                names = sorted(i.filename for i in z.infolist() if not i.is_dir())
                assert names == sorted(layout), f"{package}: {names}"
                for name in z.namelist():
                    for part in name.rstrip("/").split("/"):
                        assert DOS_NAME.match(part), f"{package}: {name} is no 8.3 name"
                program = next(n for n, what in layout.items() if what == "program")
                for name, what in layout.items():
                    data = z.read(name)
                    if what == "program":
                        assert data == program_bytes, f"{package}: {name} is not the one built"
                    elif what == "sources":
                        check_sources(data, build)
                    else:
                        lines = dos_text(f"{package}: {name}", data)
                        if what == "readme":
                            check_readme(f"{package}: {name}", lines, source, version)
                        elif what == "licence":
                            assert any("MIT" in line for line in lines), f"{package}: {name}"
                        elif what == "lsm":
                            check_lsm(f"{package}: {name}", lines, version)
                        elif what == "link":
                            check_link(f"{package}: {name}", lines, program)
            print(f"torvane-{version}-{package}.zip: {', '.join(names)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3]))
