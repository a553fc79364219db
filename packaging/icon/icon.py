#!/usr/bin/env python3
"""TORVANE's icon: one picture, drawn here as a 16x16 grid of the game's own
colours, written as the PNG files of the web page and its manifest and as the
Windows program's ICO file, so that every platform shows the same picture.

    icon.py png SIZE OUT.png   the picture SIZE pixels square (nearest-neighbour)
    icon.py ico OUT.ico        16, 32 and 48 pixels as bitmaps and 256 as PNG

The output depends on nothing but this file: no time or name is written into it,
so every build makes the same bytes."""
import struct
import sys
import zlib

# A card with "21" on the screen's blue: '.' blue, 'W' the card, 'R' the
# figures, 'S' the card's shadow.
PICTURE = [
    "................",
    "...WWWWWWWWWW...",
    "...WWWWWWWWWWS..",
    "...WWWWWWWWWWS..",
    "...WWWWWWWWWWS..",
    "...WWRRRWWRWWS..",
    "...WWWWRWRRWWS..",
    "...WWRRRWWRWWS..",
    "...WWRWWWWRWWS..",
    "...WWRRRWRRRWS..",
    "...WWWWWWWWWWS..",
    "...WWWWWWWWWWS..",
    "...WWWWWWWWWWS..",
    "...WWWWWWWWWWS..",
    "....SSSSSSSSSS..",
    "................",
]
COLOURS = {  # the PC text palette: blue, bright white, red, black
    ".": (0x00, 0x00, 0xAA),
    "W": (0xFF, 0xFF, 0xFF),
    "R": (0xAA, 0x00, 0x00),
    "S": (0x00, 0x00, 0x00),
}
GRID = len(PICTURE)
assert all(len(row) == GRID for row in PICTURE)


def pixels(size):
    """The picture's rows of (r, g, b), top first, SIZE pixels square."""
    return [[COLOURS[PICTURE[y * GRID // size][x * GRID // size]] for x in range(size)]
            for y in range(size)]


def png(size):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + bytes(c for rgb in row for c in rgb) for row in pixels(size))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bitmap(size):
    """An ICO entry as a device-independent bitmap: 32-bit BGRA rows bottom
    first, then an all-clear AND mask, each mask row padded to 4 bytes."""
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, 0xFF)) for row in reversed(pixels(size)) for r, g, b in row)
    mask = b"\0" * (((size + 31) // 32) * 4 * size)
    return header + colour + mask


def ico():
    images = [(16, bitmap(16)), (32, bitmap(32)), (48, bitmap(48)), (256, png(256))]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main(argv):
    if len(argv) == 4 and argv[1] == "png" and argv[2].isdigit() and 16 <= int(argv[2]) <= 4096:
        data = png(int(argv[2]))
    elif len(argv) == 3 and argv[1] == "ico":
        data = ico()
    else:
        sys.stderr.write("usage: icon.py png SIZE OUT.png | icon.py ico OUT.ico\n")
        return 2
    with open(argv[-1], "wb") as out:
        out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
