"""Reads the version resource of a Windows PE file (a DLL) without any Windows tool.

Walks the resource directory to RT_VERSION and decodes VS_VERSIONINFO: the fixed file and product
version numbers and the strings of every StringFileInfo table, as Windows' file properties show them.
"""
import struct

RT_VERSION = 16
RESOURCE_DIRECTORY = 2


class PeImage:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (112 if magic == 0x20B else 96)
        self.resource_rva, self.resource_size = struct.unpack_from(
            "<II", data, directories + 8 * RESOURCE_DIRECTORY)
        table = optional + optional_size
        # (virtual size, virtual address, raw size, raw offset) of each section header
        self.sections = [struct.unpack_from("<8xIIII", data, table + 40 * i) for i in range(sections)]

    def offset(self, rva):
        for virtual_size, virtual_address, _, raw_offset in self.sections:
            if virtual_address <= rva < virtual_address + virtual_size:
                return rva - virtual_address + raw_offset
        raise ValueError("address %#x lies in no section" % rva)

    def resource(self, type_id):
        """The bytes of the first resource of a type (first name, first language), or None."""
        if self.resource_rva == 0:
            return None
        base = self.offset(self.resource_rva)
        entry = base
        for wanted in (type_id, None, None):
            named, numbered = struct.unpack_from("<HH", self.data, entry + 12)
            found = None
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data, entry + 16 + 8 * i)
                if wanted is None or name == wanted:
                    found = target
                    break
            if found is None:
                return None
            if found & 0x80000000:
                entry = base + (found & 0x7FFFFFFF)
            else:
                data_rva, size = struct.unpack_from("<II", self.data, base + found)
                at = self.offset(data_rva)
                return self.data[at:at + size]
        return None


def _align(at):
    return (at + 3) & ~3


def _node(data, at):
    """One VS_VERSIONINFO-style node: (key, value bytes, value is text, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = _align(key_end + 2)
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[value_at:value_at + value_bytes]
    children = []
    child = _align(value_at + value_bytes)
    while child < end:
        node = _node(data, child)
        children.append(node)
        child = _align(node[4])
    return key, value, kind == 1, children, end


def _version(high, low):
    return "%d.%d.%d.%d" % (high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF)


def read_version(path):
    """{'FileVersion#': 'a.b.c.d', 'ProductVersion#': ..., 'strings': {lang: {name: text}}}, or None."""
    with open(path, "rb") as f:
        block = PeImage(f.read()).resource(RT_VERSION)
    if block is None:
        return None
    key, fixed, _, children, _ = _node(block, 0)
    if key != "VS_VERSION_INFO":
        raise ValueError("version resource named %r" % key)
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed, 0)
    if signature != 0xFEEF04BD:
        raise ValueError("no VS_FIXEDFILEINFO signature")
    result = {"FileVersion#": _version(file_ms, file_ls), "ProductVersion#": _version(product_ms, product_ls),
              "strings": {}}
    for child_key, _, _, tables, _ in children:
        if child_key != "StringFileInfo":
            continue
        for language, _, _, values, _ in tables:
            result["strings"][language] = {
                name: text.decode("utf-16-le").rstrip("\0") for name, text, _, _, _ in values}
    return result


if __name__ == "__main__":
    import json
    import sys
    print(json.dumps(read_version(sys.argv[1]), indent=2))
