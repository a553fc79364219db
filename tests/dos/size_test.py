"""The size limit of the DOS program: TORVANE.EXE's header must describe
the file as it is, and the program with its zeroed data and its stack must
fit the one 64 KB segment that code, data and stack share, behind the
256-byte PSP.

    python3 size_test.py TORVANE.EXE"""

import struct
import sys

SEGMENT = 0x10000
PSP = 0x100


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    (magic, last_page, pages, relocations, header_paragraphs, min_extra, max_extra, ss, sp, _,
     ip, cs) = struct.unpack("<2sHHHHHHHHHHH", data[:24])
    assert magic == b"MZ", "no MZ header"
    assert relocations == 0, "a one-segment program has no relocations"
    file_size = (pages - 1) * 512 + (last_page or 512)
    assert file_size == len(data), f"the header says {file_size} bytes, the file has {len(data)}"
    image = len(data) - header_paragraphs * 16
    # DOS loads the image 100h bytes into the PSP's segment (cs = ss = PSP).
    assert cs == ss == 0xFFF0 and ip == PSP, (hex(cs), hex(ss), hex(ip))
    memory = PSP + image + min_extra * 16
    assert max_extra == min_extra, "the program would take all of DOS's memory"
    assert sp <= memory, f"the stack's top {sp:#x} lies beyond the memory asked for, {memory:#x}"
    assert memory <= SEGMENT and sp <= SEGMENT - 2, (
        f"TORVANE.EXE needs {memory} bytes with its stack: over the 64 KB segment")
    print(f"{path}: {len(data)} bytes in the file, {memory} bytes of memory with the PSP "
          f"({SEGMENT - memory} bytes of the segment left)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
