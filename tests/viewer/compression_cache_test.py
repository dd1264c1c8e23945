#!/usr/bin/env python3
"""serving/compression_cache.py, which keeps lighttpd's compressed copies within their bound: on a
folder laid out as lighttpd lays out its cache (the served file's physical path below it, one copy per
ETag), at the bound and one byte past it, the oldest first, never a copy lighttpd may be writing; and
the keeper as serve_live_page.sh runs it. No build, no server.

Usage: python3 tests/viewer/compression_cache_test.py [unittest options]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "serving"))
import compression_cache  # noqa: E402

NOW = 1_800_000_000.0
SERVED = "srv/race/Zolvarin"
# (name, bytes, seconds before NOW it was written), oldest first: 1,000 bytes in all.
COPIES = [("CurrentScoring.xml-111-gzip", 400, 60.0), ("live.js-222-gzip", 100, 30.0),
          ("CurrentScoring.xml-333-gzip", 300, 10.0), ("CurrentScoring.xml-444-gzip", 200, 2.5)]


class TrimTest(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="compression-cache-"))

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def lay_out(self, copies):
        for name, size, age in copies:
            path = self.folder / SERVED / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(b"x" * size)
            os.utime(path, (NOW - age, NOW - age))

    def left(self):
        return sorted(path.name for path in self.folder.rglob("*") if path.is_file())

    def test_the_oldest_copies_go_until_the_rest_fit(self):
        # (bound in bytes, the copies left, the bytes kept)
        cases = [
            (1000, ["CurrentScoring.xml-111-gzip", "CurrentScoring.xml-333-gzip", "CurrentScoring.xml-444-gzip",
                    "live.js-222-gzip"], 1000),
            (999, ["CurrentScoring.xml-333-gzip", "CurrentScoring.xml-444-gzip", "live.js-222-gzip"], 600),
            (600, ["CurrentScoring.xml-333-gzip", "CurrentScoring.xml-444-gzip", "live.js-222-gzip"], 600),
            (599, ["CurrentScoring.xml-333-gzip", "CurrentScoring.xml-444-gzip"], 500),
            (0, [], 0),
        ]
        for bound, left, kept in cases:
            with self.subTest(bound=bound):
                shutil.rmtree(self.folder / "srv", ignore_errors=True)
                self.lay_out(COPIES)
                self.assertEqual(compression_cache.trim(self.folder, bound, now=NOW), kept)
                self.assertEqual(self.left(), left)

    def test_a_copy_lighttpd_may_still_be_writing_stays(self):
        # Two seconds old goes; younger stays, over the bound or not, and so does every copy after it.
        self.lay_out([("CurrentScoring.xml-555-gzip", 100, 2.0), ("CurrentScoring.xml-666-gzip", 100, 1.9),
                      ("CurrentScoring.xml-666-gzip-Ab12Cd", 100, 0.1)])
        self.assertEqual(compression_cache.trim(self.folder, 0, now=NOW), 200)
        self.assertEqual(self.left(), ["CurrentScoring.xml-666-gzip", "CurrentScoring.xml-666-gzip-Ab12Cd"])

    def test_the_keeper_trims_its_folder_until_stopped(self):
        self.lay_out([("CurrentScoring.xml-777-gzip", 600 * 1024, 0.0)])
        old = self.folder / SERVED / "CurrentScoring.xml-777-gzip"
        os.utime(old, (time.time() - 60, time.time() - 60))
        self.lay_out([("CurrentScoring.xml-888-gzip", 600 * 1024, 0.0)])
        new = self.folder / SERVED / "CurrentScoring.xml-888-gzip"
        os.utime(new, (time.time() - 30, time.time() - 30))
        keeper = subprocess.Popen([sys.executable, str(REPO / "serving" / "compression_cache.py"), str(self.folder),
                                   "1"])  # 1 MB: one of the two copies
        try:
            deadline = time.monotonic() + 10
            while old.exists() and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assertEqual(self.left(), ["CurrentScoring.xml-888-gzip"])
        finally:
            keeper.terminate()
            keeper.wait(timeout=10)


if __name__ == "__main__":
    unittest.main()
