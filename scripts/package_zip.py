#!/usr/bin/env python3
"""Writes the release zip from the checkout and a win64 build folder: package.sh's second half.

Every entry gets the same fixed time, so the same inputs give the same zip byte for byte; the
texts meant for Notepad get Windows line ends.
Usage: package_zip.py CHECKOUT BUILD_DIR ZIP
"""
import sys
import zipfile
from pathlib import Path

FIXED_TIME = (2014, 11, 2, 0, 0, 0)
WINDOWS_TEXT = (".txt", ".ini")


def entries(root, build):
    """(name in the zip, file) in the order they are written."""
    yield "Bin64/Plugins/InternalsPlugin.dll", build / "InternalsPlugin.dll"
    for name in ("index.html", "live.css", "live.js"):
        yield "Zolvarin/" + name, root / "viewer" / name
    yield "Zolvarin/CurrentScoring.xsl", root / "viewer" / "CurrentScoring.xsl"
    yield "Zolvarin.example.ini", root / "package" / "Zolvarin.example.ini"
    yield "Zolvarin-INSTALL.txt", root / "docs" / "install.txt"
    yield "Zolvarin-docs/format.md", root / "docs" / "format.md"
    for schema in sorted((root / "schemas").glob("*.xsd")):
        yield "Zolvarin-docs/schemas/" + schema.name, schema


def main(root, build, target):
    root, build, target = Path(root), Path(build), Path(target)
    partial = target.with_name(target.name + ".part")
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, source in entries(root, build):
            data = source.read_bytes()
            if name.endswith(WINDOWS_TEXT):
                data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
    partial.replace(target)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
