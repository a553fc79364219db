#!/usr/bin/env python3
"""torvane.exe carries a version resource with its name, version and licence,
as Explorer's Properties show them: the fixed version numbers and the
strings of the U.S. English, Unicode table; and the game's icon, ICON_FILE's
pictures as its first icon, which Explorer and the shortcuts show.
    version_test.py PROGRAM VERSION COPYRIGHT_LINE ICON_FILE"""
import re
import struct
import sys

program, version, copyright_line, icon_file = sys.argv[1:5]
data = open(program, "rb").read()


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


# The PE headers: the sections, and the resource directory's address.
pe = struct.unpack_from("<I", data, 0x3C)[0]
if data[pe : pe + 4] != b"PE\0\0":
    fail("not a PE file")
sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
optional = pe + 24
if struct.unpack_from("<H", data, optional)[0] != 0x20B:
    fail("not a 64-bit program")
resource_rva = struct.unpack_from("<I", data, optional + 112 + 2 * 8)[0]
table = [
    struct.unpack_from("<8sIIII", data, optional + optional_size + 40 * i)
    for i in range(sections)
]


def offset(rva):
    for _, size, address, raw_size, raw in table:
        if address <= rva < address + max(size, raw_size):
            return raw + rva - address
    fail("address %#x is in no section" % rva)


# The resource tree: type, then name, then language; RT_VERSION is 16.
root = offset(resource_rva)


def entries(directory):
    named, numbered = struct.unpack_from("<12xHH", data, directory)
    for i in range(named + numbered):
        yield struct.unpack_from("<II", data, directory + 16 + 8 * i)


def child(directory, wanted=None):
    for ident, target in entries(directory):
        if wanted is None or ident == wanted:
            return target
    return None


def resource(kind, ident=None):
    """The bytes of the resource of this type and number (the first one
    where no number is given), in its first language; None if there is none."""
    of_kind = child(root, kind)
    if of_kind is None:
        return None
    name = child(root + (of_kind & 0x7FFFFFFF), ident)
    if name is None:
        return None
    language = child(root + (name & 0x7FFFFFFF))
    rva, size = struct.unpack_from("<II", data, root + language)
    return data[offset(rva) : offset(rva) + size]


RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16
info = resource(RT_VERSION)
if info is None:
    fail("no version resource")

# VS_FIXEDFILEINFO: its signature, then the file's and the product's version.
fixed = info.find(struct.pack("<I", 0xFEEF04BD))
if fixed < 0:
    fail("no fixed version information")
file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", info, fixed + 8)
# The four numbers are the release's; the strings carry the whole version,
# such as 0.2.0+git20261224.534cc9bfc1c7 for a state past the release.
release = re.match(r"([0-9]+)\.([0-9]+)\.([0-9]+)(\+|$)", version)
if not release:
    fail("%r does not begin with a release's three numbers" % version)
parts = [int(p) for p in release.groups()[:3]] + [0]
expected_ms, expected_ls = parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]
if (file_ms, file_ls, product_ms, product_ls) != (expected_ms, expected_ls) * 2:
    fail("fixed versions %08x %08x %08x %08x, not %s" % (file_ms, file_ls, product_ms, product_ls, version))

# The strings: each key, its padding, then its value, in UTF-16.
text = info.decode("utf-16-le", errors="replace")
if "040904B0" not in text and "040904b0" not in text:
    fail("no U.S. English, Unicode string table")
strings = dict(re.findall(r"([A-Za-z]+)\0+([^\0]+)\0", text))
expected = {
    "ProductName": "TORVANE",
    "FileVersion": version,
    "ProductVersion": version,
    "OriginalFilename": "torvane.exe",
}
for key, value in expected.items():
    if strings.get(key) != value:
        fail("%s is %r, not %r" % (key, strings.get(key), value))
licence = strings.get("LegalCopyright", "")
if copyright_line not in licence or "MIT License" not in licence:
    fail("LegalCopyright %r names neither %r nor the MIT License" % (licence, copyright_line))
print("version resource:", {k: strings[k] for k in list(expected) + ["LegalCopyright"]})

# The icon: the group's entries are the icon file's, in its order, and each
# picture's bytes are the file's (an icon file's 16-byte entries end with the
# picture's offset in the file, a group's 14-byte entries with its number).
icon = open(icon_file, "rb").read()
group = resource(RT_GROUP_ICON)
if group is None:
    fail("no icon")
if struct.unpack_from("<HHH", group) != struct.unpack_from("<HHH", icon):
    fail("the icon's header %r is not the icon file's" % (struct.unpack_from("<HHH", group),))
for i in range(struct.unpack_from("<H", icon, 4)[0]):
    *fields, at = struct.unpack_from("<BBBBHHII", icon, 6 + 16 * i)
    *group_fields, number = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
    if group_fields != fields:
        fail("picture %d of the icon is %r, not the icon file's %r" % (i, group_fields, fields))
    if resource(RT_ICON, number) != icon[at : at + fields[-1]]:
        fail("picture %d of the icon (%dx%d) is not the icon file's" % (i, fields[0] or 256, fields[1] or 256))
print("icon: %d pictures, as %s" % (i + 1, icon_file))
