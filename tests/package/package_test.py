#!/usr/bin/env python3
"""The release package: scripts/package.sh run as a user runs it, and the zip it makes looked into.

Usage: python3 tests/package/package_test.py [WIN64_BUILD_DIR] [unittest options]
"""
import configparser
import os
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(REPO / "serving"))
import page_files  # noqa: E402
import pe_version  # noqa: E402

BUILD_DIR = Path(os.environ.get("ZOLVARIN_WIN64_DIR", REPO / "build" / "win64"))

# The page's files (serving/page_files.py's list, index.html first) come between the DLL and the rest.
EXPECTED_ENTRIES = ["Bin64/Plugins/InternalsPlugin.dll"] + ["Zolvarin/" + name for name in page_files.page_files()] + [
    "Zolvarin.example.ini",
    "Zolvarin-INSTALL.txt",
    "Zolvarin-nginx.conf",
    "Zolvarin-docs/format.md",
    "Zolvarin-docs/schemas/results.schema.json",
    "Zolvarin-docs/schemas/scoring.xsd",
    "Zolvarin-docs/schemas/sessions.xsd",
    "Zolvarin-docs/schemas/status.xsd",
    "Zolvarin-docs/schemas/stream.xsd",
    "Zolvarin-docs/schemas/zolvarin-types.xsd",
]

EXPECTED_STRINGS = {
    "CompanyName": "Zolvarin",
    "FileDescription": "Zolvarin for rFactor2: live scoring and result stream files",
    "FileVersion": "2.1.880.0",
    "InternalName": "InternalsPlugin",
    "OriginalFilename": "InternalsPlugin.dll",
    "ProductName": "Zolvarin",
    "ProductVersion": "2.1.880 - Build: 20141102.V6",
}


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.output = tempfile.TemporaryDirectory()
        environment = dict(os.environ, ZOLVARIN_BUILD_DIR=str(BUILD_DIR))
        result = subprocess.run(["bash", str(REPO / "scripts" / "package.sh"), cls.output.name],
                                capture_output=True, text=True, env=environment)
        if result.returncode != 0:
            raise AssertionError("package.sh failed:\n%s\n%s" % (result.stdout, result.stderr))
        cls.printed = result.stdout.strip().splitlines()[-1]
        cls.zip_path = Path(cls.output.name) / "Zolvarin-2.1.880-win64.zip"

    @classmethod
    def tearDownClass(cls):
        cls.output.cleanup()

    def test_the_zip_is_named_for_the_version_and_holds_exactly_the_release(self):
        self.assertEqual(self.printed, str(self.zip_path))
        with zipfile.ZipFile(self.zip_path) as archive:
            self.assertIsNone(archive.testzip())
            self.assertEqual(archive.namelist(), EXPECTED_ENTRIES)

    def test_the_packed_page_is_whole_and_the_checkout_s(self):
        """Walked from the zip's own index.html, the packed page names every file Zolvarin/ holds and
        finds each there, as the checkout has it."""
        with zipfile.ZipFile(self.zip_path) as archive:
            packed = {name[len("Zolvarin/"):]: archive.read(name) for name in archive.namelist()
                      if name.startswith("Zolvarin/")}
        reached = page_files.walk(lambda name: packed[name] if name in packed else missing(name)).files
        self.assertEqual(sorted(reached), sorted(packed))
        self.assertEqual(reached[0], "index.html")
        self.assertIn("CurrentScoring.xsl", reached)
        for name, data in packed.items():
            self.assertEqual(data, (REPO / "viewer" / name).read_bytes(), name)

    def test_the_dll_inside_is_the_one_built_and_says_what_it_is(self):
        with zipfile.ZipFile(self.zip_path) as archive:
            packed = archive.read("Bin64/Plugins/InternalsPlugin.dll")
        self.assertEqual(packed, (BUILD_DIR / "InternalsPlugin.dll").read_bytes())
        with tempfile.NamedTemporaryFile(suffix=".dll") as dll:
            dll.write(packed)
            dll.flush()
            version = pe_version.read_version(dll.name)
        self.assertEqual(version["FileVersion#"], "2.1.880.0")
        self.assertEqual(version["ProductVersion#"], "2.1.880.0")
        self.assertEqual(version["strings"], {"040904B0": EXPECTED_STRINGS})

    def test_texts_for_windows_have_crlf_and_match_the_checkout(self):
        with zipfile.ZipFile(self.zip_path) as archive:
            install = archive.read("Zolvarin-INSTALL.txt")
            ini = archive.read("Zolvarin.example.ini")
            page = archive.read("Zolvarin/index.html")
            nginx = archive.read("Zolvarin-nginx.conf")
        self.assertEqual(install, (REPO / "docs" / "install.txt").read_bytes().replace(b"\n", b"\r\n"))
        self.assertEqual(ini.count(b"\n"), ini.count(b"\r\n"))
        self.assertEqual(nginx.count(b"\n"), nginx.count(b"\r\n"))
        self.assertIn(b'        root "C:/Program Files (x86)/Steam/steamapps/common/rFactor 2/Zolvarin";\r\n', nginx)
        self.assertEqual(page, (REPO / "viewer" / "index.html").read_bytes())
        settings = configparser.ConfigParser()
        settings.optionxform = str
        settings.read_string(ini.decode("ascii"))
        self.assertEqual(settings["DataOutput"]["UseSubfolders"], "0")
        self.assertEqual(list(settings["InGameStart"].items())[:2], [("TestDay", "0"), ("Practice1", "1")])
        self.assertEqual(len(settings["InGameStart"]), 14)

    def test_the_same_inputs_give_the_same_zip(self):
        with tempfile.TemporaryDirectory() as again:
            subprocess.run([sys.executable, str(REPO / "scripts" / "package_zip.py"), str(REPO), str(BUILD_DIR),
                            str(Path(again) / "again.zip")], check=True)
            self.assertEqual((Path(again) / "again.zip").read_bytes(), self.zip_path.read_bytes())

    def test_the_entries_are_dated_by_the_last_commit(self):
        commit = subprocess.run(["git", "-C", str(REPO), "log", "-1", "--format=%ct"], capture_output=True,
                                text=True, check=True).stdout.strip()
        expected = time.gmtime(int(commit))[:5]
        with zipfile.ZipFile(self.zip_path) as archive:
            self.assertEqual({info.date_time[:5] for info in archive.infolist()}, {expected})

    def test_a_second_link_gives_the_same_dll(self):
        dll = BUILD_DIR / "InternalsPlugin.dll"
        first = dll.read_bytes()
        time.sleep(1.1)  # a link time stamp would differ by now
        dll.unlink()
        subprocess.run(["cmake", "--build", str(BUILD_DIR), "--target", "InternalsPlugin"], capture_output=True,
                       check=True)
        self.assertEqual(dll.read_bytes(), first)

    def test_the_readme_gives_the_same_install_steps(self):
        steps = (REPO / "docs" / "install.txt").read_text().split("Steps\n-----\n", 1)[1]
        steps = steps.split("\nWatching the live timing page", 1)[0].strip()
        readme = (REPO / "README.md").read_text()
        self.assertIn(steps, readme)


def missing(name):
    raise FileNotFoundError(name)


if __name__ == "__main__":
    if len(sys.argv) > 1 and os.path.isdir(sys.argv[1]):
        BUILD_DIR = Path(sys.argv.pop(1))
    unittest.main()
