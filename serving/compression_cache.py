#!/usr/bin/env python3
"""Keeps lighttpd's compression cache (deflate.cache-dir, in the state folder of
scripts/serve_live_page.sh) within a bound. lighttpd compresses each version of a file once and keeps
it under a name made of the file's ETag (a hash of its inode, size and mtime to the nanosecond), so
each version of a replaced document gets a copy of its own; but it never removes a copy, and the
scoring document makes five a second. Once a second the oldest copies go until the rest hold at most the bound.
Usage: compression_cache.py FOLDER [MEGABYTES]   (until stopped; 2 MB unless told)
"""
import sys
import time
from pathlib import Path

# Only the newest copy of a document is asked for, so few need be kept; and fewer copies, fewer
# chances that a new version's ETag (a 32-bit hash) is the name of an old copy of the same file.
BOUND_MB = 2
# A copy younger than this may be one lighttpd is still writing (it renames it when whole): removing
# it would fail that answer. Five versions a second of the 128-car document, compressed at level 1,
# are some 0.07 to 0.1 MB a second, so the bound holds 20 to 30 s of them.
YOUNGEST_REMOVED_S = 2.0


def trim(folder, bound, now=None):
    """Removes the oldest copies below folder, never one younger than YOUNGEST_REMOVED_S, until
    the rest hold at most bound bytes. Returns the bytes kept."""
    now = time.time() if now is None else now
    copies = []
    for path in Path(folder).rglob("*"):
        try:
            status = path.lstat()
        except OSError:  # removed meanwhile (lighttpd renames its copies into place)
            continue
        if path.is_file():
            copies.append((status.st_mtime, status.st_size, path))
    copies.sort(key=lambda copy: copy[0])
    kept = sum(size for _, size, _ in copies)
    for modified, size, path in copies:
        if kept <= bound or now - modified < YOUNGEST_REMOVED_S:
            break
        try:
            path.unlink()
        except FileNotFoundError:
            pass
        kept -= size
    return kept


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    folder = Path(argv[1])
    bound = int(float(argv[2]) * 1024 * 1024) if len(argv) == 3 else BOUND_MB * 1024 * 1024
    while True:
        if folder.is_dir():
            trim(folder, bound)
        time.sleep(1)


if __name__ == "__main__":
    try:
        main(sys.argv)
    except KeyboardInterrupt:
        pass
