"""Appends to a linked module the section "torvane.starts": where each of
its routines' code begins in the file, for the run-time stop's report in an
engine whose stack trace gives a frame's routine but not the call's offset
(WebKit). A section at the end moves no byte before it, so every offset the
other engines give stays as it was.
    routine_starts.py MODULE.wasm

The section: the index of the first routine of the module's own (after the
imported ones), their count, then each one's offset of its code (the byte
after the body's size), all as unsigned LEB128."""

import os
import sys

SECTION = b"torvane.starts"
IMPORT_SECTION, CODE_SECTION = 2, 10


def leb(data, at):
    value, shift = 0, 0
    while True:
        b = data[at]
        at += 1
        value |= (b & 0x7F) << shift
        shift += 7
        if not b & 0x80:
            return value, at


def to_leb(value):
    out = bytearray()
    while True:
        b = value & 0x7F
        value >>= 7
        out.append(b | (0x80 if value else 0))
        if not value:
            return bytes(out)


def skip_name(data, at):
    length, at = leb(data, at)
    return at + length


def skip_limits(data, at):
    flags = data[at]
    _, at = leb(data, at + 1)
    if flags & 1:
        _, at = leb(data, at)
    return at


def imported_routines(data, at):
    """The count of imported functions of an import section at `at`."""
    count, at = leb(data, at)
    routines = 0
    for _ in range(count):
        at = skip_name(data, skip_name(data, at))
        kind = data[at]
        at += 1
        if kind == 0:  # a function: its type
            routines += 1
            _, at = leb(data, at)
        elif kind == 1:  # a table: its element type and limits
            at = skip_limits(data, at + 1)
        elif kind == 2:  # a memory
            at = skip_limits(data, at)
        elif kind == 3:  # a global: its type and mutability
            at += 2
        elif kind == 4:  # a tag: its attribute and type
            _, at = leb(data, at + 1)
        else:
            raise SystemExit("unknown import kind %d" % kind)
    return routines


def sections(data):
    """(id, start of contents, end of contents) of each section."""
    if data[:4] != b"\0asm":
        raise SystemExit("not a WebAssembly module")
    at = 8
    while at < len(data):
        kind = data[at]
        size, start = leb(data, at + 1)
        yield kind, start, start + size
        at = start + size


def starts_section(data):
    first, starts = 0, None
    for kind, start, end in sections(data):
        if kind == 0 and data[start:end].startswith(to_leb(len(SECTION)) + SECTION):
            return None  # appended already
        if kind == IMPORT_SECTION:
            first = imported_routines(data, start)
        elif kind == CODE_SECTION:
            count, at = leb(data, start)
            starts = []
            for _ in range(count):
                size, at = leb(data, at)
                starts.append(at)
                at += size
    if starts is None:
        raise SystemExit("the module has no code")
    payload = to_leb(len(SECTION)) + SECTION + to_leb(first) + to_leb(len(starts))
    payload += b"".join(to_leb(s) for s in starts)
    return b"\0" + to_leb(len(payload)) + payload


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = f.read()
    section = starts_section(data)
    if section is None:
        return
    # The module is replaced whole, never left half written.
    temporary = path + ".starts"
    with open(temporary, "wb") as f:
        f.write(data + section)
    os.chmod(temporary, os.stat(path).st_mode & 0o7777)
    os.replace(temporary, path)


if __name__ == "__main__":
    main()
