#!/usr/bin/env python3
"""Writes the release zip from the checkout and a win64 build folder: package.sh's second half.

Every entry gets the time of the sources: SOURCE_DATE_EPOCH when set, else the checkout's last
commit, else the newest input file; so the same inputs give the same zip byte for byte, dated when
they were made. The texts meant for Notepad get Windows line ends. The live page's files are those
serving/page_files.py lists; the nginx configuration is made from serving/served_files.ini, as the
live page's lighttpd configuration is.
Usage: package_zip.py CHECKOUT BUILD_DIR ZIP
"""
import os
import subprocess
import sys
import time
import zipfile
from pathlib import Path

WINDOWS_TEXT = (".txt", ".ini", ".conf")


def entries(root, build):
    """(name in the zip, file) in the order they are written."""
    yield "Bin64/Plugins/InternalsPlugin.dll", build / "InternalsPlugin.dll"
    for name in checkout_module(root, "page_files").page_files(root / "viewer"):  # CurrentScoring.xsl too
        yield "Zolvarin/" + name, root / "viewer" / name
    yield "Zolvarin.example.ini", root / "package" / "Zolvarin.example.ini"
    yield "Zolvarin-INSTALL.txt", root / "docs" / "install.txt"
    yield "Zolvarin-nginx.conf", NginxConfiguration(root)
    yield "Zolvarin-docs/format.md", root / "docs" / "format.md"
    for schema in sorted(list((root / "schemas").glob("*.xsd")) + list((root / "schemas").glob("*.schema.json"))):
        yield "Zolvarin-docs/schemas/" + schema.name, schema


class NginxConfiguration:
    """The shipped nginx configuration, made from the checkout's serving/served_files.ini."""

    def __init__(self, root):
        self.source = root / "serving" / "served_files.ini"
        self.text = checkout_module(root, "server_config").nginx_config(path=self.source)

    def read_bytes(self):
        return self.text.encode("utf-8")

    def stat(self):
        return self.source.stat()


def checkout_module(root, name):
    """A module of the checkout's serving/."""
    if str(root / "serving") not in sys.path:
        sys.path.insert(0, str(root / "serving"))
    return __import__(name)


def sources_time(root, files):
    """The zip's time of every entry, in UTC (a zip holds no zone), as a date_time tuple."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH", "")
    if not epoch and (root / ".git").exists():
        result = subprocess.run(["git", "-C", str(root), "log", "-1", "--format=%ct"], capture_output=True,
                                text=True)
        epoch = result.stdout.strip() if result.returncode == 0 else ""
    seconds = int(epoch) if epoch.isdigit() else int(max(path.stat().st_mtime for path in files))
    return time.gmtime(max(seconds, 315532800))[:6]  # a zip cannot hold a time before 1980


def main(root, build, target):
    root, build, target = Path(root), Path(build), Path(target)
    partial = target.with_name(target.name + ".part")
    files = list(entries(root, build))
    made = sources_time(root, [source for _, source in files])
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, source in files:
            data = source.read_bytes()
            if name.endswith(WINDOWS_TEXT):
                data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
            info = zipfile.ZipInfo(name, made)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
    partial.replace(target)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
