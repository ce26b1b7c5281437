#!/usr/bin/env python3
"""Reads the version resource of a Windows executable, as Explorer's Details tab shows it.

    peversion.py EXE            prints one line "Name=value" for each field
    peversion.py --get NAME EXE prints the value of one field alone

The fields: FILEVERSION and PRODUCTVERSION (the fixed numbers, "1.2.3.4"), then every string of
the first string table (FileVersion, ProductVersion, OriginalFilename, ...). Exit status 1 when the
file has no version resource, 2 when it is no Windows executable.
"""
import struct
import sys

RT_VERSION = 16
FIXED_SIGNATURE = 0xFEEF04BD


class NotAnExecutable(Exception):
    pass


def _sections(image):
    """The resource directory's RVA and the section table as (rva, size, file offset) triples."""
    if image[:2] != b"MZ":
        raise NotAnExecutable("no MZ header")
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise NotAnExecutable("no PE signature")
    section_count, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    if magic == 0x10B:  # PE32
        directories = optional + 96
    elif magic == 0x20B:  # PE32+
        directories = optional + 112
    else:
        raise NotAnExecutable("unknown optional header 0x%x" % magic)
    count = struct.unpack_from("<I", image, directories - 4)[0]
    resource_rva = struct.unpack_from("<I", image, directories + 2 * 8)[0] if count > 2 else 0
    table = optional + optional_size
    sections = []
    for index in range(section_count):
        virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<4I", image, table + 40 * index + 8)
        sections.append((rva, max(virtual_size, raw_size), raw_offset))
    return resource_rva, sections


def _offset_of(rva, sections):
    for start, size, raw in sections:
        if start <= rva < start + size:
            return raw + rva - start
    raise NotAnExecutable("RVA 0x%x lies in no section" % rva)


def _version_resource(image):
    """The bytes of the first RT_VERSION resource, or None."""
    resource_rva, sections = _sections(image)
    if resource_rva == 0:
        return None
    root = _offset_of(resource_rva, sections)

    def entries(directory):
        named, numbered = struct.unpack_from("<12xHH", image, root + directory)
        for index in range(named + numbered):
            name, target = struct.unpack_from("<II", image, root + directory + 16 + 8 * index)
            yield name, target

    def first_leaf(target):
        # Below the type come the name and the language levels; take the first entry of each.
        while target & 0x80000000:
            target = next(entries(target & 0x7FFFFFFF), (None, None))[1]
            if target is None:
                return None
        data_rva, size = struct.unpack_from("<II", image, root + target)
        start = _offset_of(data_rva, sections)
        return image[start:start + size]

    for name, target in entries(0):
        if name == RT_VERSION:
            return first_leaf(target)
    return None


def _align(offset):
    return (offset + 3) & ~3


def _blocks(data, start, end):
    """The version blocks between start and end: (key, value bytes, type, children start, block end)."""
    while start + 6 <= end:
        length, value_length, kind = struct.unpack_from("<HHH", data, start)
        if length == 0:
            return
        key_end = start + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[start + 6:key_end].decode("utf-16-le")
        value_start = _align(key_end + 2)
        value_size = value_length * 2 if kind == 1 else value_length  # text values count characters
        children = _align(value_start + value_size)
        yield key, data[value_start:value_start + value_size], kind, children, start + length
        start = _align(start + length)


def _dotted(most, least):
    return "%d.%d.%d.%d" % (most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF)


def read_version_info(path):
    """The fields of the executable's version resource as an ordered dict; None without one."""
    with open(path, "rb") as file:
        image = file.read()
    data = _version_resource(image)
    if data is None:
        return None
    root = next(_blocks(data, 0, len(data)), None)
    if root is None or root[0] != "VS_VERSION_INFO":
        return None
    key, value, _, children, end = root
    fields = {}
    if len(value) >= 52 and struct.unpack_from("<I", value, 0)[0] == FIXED_SIGNATURE:
        file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", value, 8)
        fields["FILEVERSION"] = _dotted(file_ms, file_ls)
        fields["PRODUCTVERSION"] = _dotted(product_ms, product_ls)
    for key, _, _, table_start, table_end in _blocks(data, children, end):
        if key != "StringFileInfo":
            continue
        for _, _, _, strings_start, strings_end in _blocks(data, table_start, table_end):
            for name, text, _, _, _ in _blocks(data, strings_start, strings_end):
                fields[name] = text.decode("utf-16-le").rstrip("\0")
            break  # the first string table
    return fields


def main(argv):
    wanted = None
    if len(argv) == 4 and argv[1] == "--get":
        wanted, path = argv[2], argv[3]
    elif len(argv) == 2:
        path = argv[1]
    else:
        sys.stderr.write(__doc__)
        return 2
    try:
        fields = read_version_info(path)
    except (NotAnExecutable, struct.error) as error:
        sys.stderr.write("%s: not a Windows executable (%s)\n" % (path, error))
        return 2
    if not fields:
        sys.stderr.write("%s: no version resource\n" % path)
        return 1
    if wanted is not None:
        if wanted not in fields:
            sys.stderr.write("%s: the version resource has no %s\n" % (path, wanted))
            return 1
        print(fields[wanted])
    else:
        for name, value in fields.items():
            print("%s=%s" % (name, value))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
