#!/usr/bin/env python3
"""check_page_modules.py passes on the page's modules and fails on small pages that break its rules:
an import cycle, a module reaching another through window.Zolvarin..., a global assigned, and
preloads that are not the modules the page imports."""
import subprocess
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
CHECK = HERE / "check_page_modules.py"


def check(folder):
    return subprocess.run([sys.executable, str(CHECK), str(folder)], capture_output=True, text=True)


class PageModulesTest(unittest.TestCase):
    def test_the_page_passes(self):
        result = check(HERE.parents[1] / "viewer")
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(result.stdout, "The page's modules import one way, with no page global\n")

    def test_each_broken_page_fails_with_its_reason(self):
        cases = [
            ("cycle", "import cycle: a.js -> b.js -> c.js -> a.js"),
            ("global", "a.js:4 reaches a page global: export const shown = window.ZolvarinTiming.lapTime(90);"),
            ("assigned", "a.js:3 reaches a page global: globalThis.pageWords = words;"),
            ("unlisted", "index.html's modules without a modulepreload link: b.js; modulepreload links to no "
                         "imported module: old.js"),
        ]
        for name, reason in cases:
            with self.subTest(name):
                result = check(HERE / "page_modules" / name)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertEqual(result.stdout, "The page's modules do not point one way:\n%s\n" % reason)


if __name__ == "__main__":
    unittest.main()
