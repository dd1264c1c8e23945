#!/usr/bin/env python3
"""Tests of scripts/demo.sh as a new user meets it: --help, paths, the live page's port and end,
a profile name beyond ASCII, and a Wine prefix another program holds.

The demo runs in a trimmed environment (no locale, as in CI), on the checkout's win64 build, with a
Wine prefix of the tests' own (build/wine-prefix-demo-test), since the test command keeps a Wine
server on the checkout's prefix while it runs. Work folders lie in build/demo-test of the checkout,
so that the paths the demo prints are relative ones.

Usage: python3 tests/race/demo_test.py [unittest options]   (after the win64 build)
"""
import importlib.util
import io
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import unittest.mock
import urllib.error
import urllib.request
import xml.etree.ElementTree as ET
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
DEMO = REPO / "scripts" / "demo.sh"
RUN_UNDER_WINE = REPO / "tests" / "wine" / "run_under_wine.sh"
BUILD = REPO / "build" / "win64"
PREFIX = REPO / "build" / "wine-prefix-demo-test"
SCRATCH = REPO / "build" / "demo-test"
# Long enough for a build that is already there and a race of one lap; only a hung demo reaches it.
PATIENCE = 600


def trimmed_environment(**extra):
    """What CI gives: a path, a home, no locale; plus the demo's build and prefix."""
    environment = {"PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                   "HOME": os.environ.get("HOME", "/root"),
                   "ZOLVARIN_BUILD_DIR": str(BUILD), "ZOLVARIN_WINEPREFIX": str(PREFIX)}
    environment.update(extra)
    return environment


def start_demo(arguments, output, cwd=REPO, **environment):
    """The demo in the background, without a terminal, its output (both streams) into a file.
    A file, not a pipe: Wine's helper processes may inherit and hold a pipe."""
    return subprocess.Popen(["bash", str(DEMO), *arguments], cwd=cwd, stdin=subprocess.DEVNULL,
                            stdout=output, stderr=subprocess.STDOUT, env=trimmed_environment(**environment))


def wait_for_line(process, path, start):
    """The first line of the file at path that begins with start; fails if the process ends first."""
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        lines = Path(path).read_text(errors="replace").splitlines()
        found = [line for line in lines if line.startswith(start)]
        if found:
            return found[0]
        if process.poll() is not None:
            raise AssertionError("the demo ended (status %s) without %r:\n%s" % (
                process.returncode, start, "\n".join(lines)))
        time.sleep(0.2)
    raise AssertionError("no line %r within %d s" % (start, PATIENCE))


def end(process):
    """SIGTERM, as a user's kill sends it; the status the process ends with."""
    process.send_signal(signal.SIGTERM)
    return process.wait(timeout=60)


def fetch(url):
    with urllib.request.urlopen(url, timeout=10) as answer:
        return answer.status, answer.read()


def accepts(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


def load_demo_output():
    spec = importlib.util.spec_from_file_location("demo_output", REPO / "scripts" / "demo_output.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def setUpModule():
    if not (BUILD / "tools" / "race_host" / "race_host.exe").is_file():
        raise unittest.SkipTest("no %s; build the win64 preset first" % BUILD)
    SCRATCH.mkdir(parents=True, exist_ok=True)
    subprocess.run([str(RUN_UNDER_WINE), "--prepare"], check=True,
                   env=dict(os.environ, ZOLVARIN_WINEPREFIX=str(PREFIX)))


class DemoOutputTest(unittest.TestCase):
    """scripts/demo_output.py on its own, with the race host's lines given and a clock of the test's."""

    demo_output = load_demo_output()
    URL = "http://127.0.0.1:8880/"

    def test_the_race_host_text_is_read_in_windows_1252(self):
        raw = io.BytesIO(b"  scoring document         demo/Zolvarin/J\xfcrgen/CurrentScoring.xml\r\n"
                         b"-- Race over at 1:48.6: won by J\xfcrgen (GT3), 1 laps\r\n")
        self.assertEqual(list(self.demo_output.race_host_lines(raw)), [
            "  scoring document         demo/Zolvarin/Jürgen/CurrentScoring.xml",
            "-- Race over at 1:48.6: won by Jürgen (GT3), 1 laps"])

    def test_without_a_terminal_progress_comes_every_ten_seconds_with_the_address(self):
        # (seconds on the clock, line from the race host): the lines that are shown
        given = [(0.0, "== Race (session 10): 3 cars, 1 laps"),
                 (0.5, "   Race   0:01.0  lap 1/1  green"),
                 (1.5, "   Race   0:02.0  lap 1/1  green"),
                 (10.4, "   Race   0:10.0  lap 1/1  green"),
                 (10.5, "   Race   0:11.0  lap 1/1  green"),
                 (20.5, "   Race   0:21.0  lap 1/1  green"),
                 (21.0, "-- Race over at 1:48.6"),
                 (21.5, "   between sessions for 20 s")]
        expected = ["== Race (session 10): 3 cars, 1 laps",
                    "   Race   0:01.0  lap 1/1  green  (live timing page http://127.0.0.1:8880/)",
                    "   Race   0:11.0  lap 1/1  green  (live timing page http://127.0.0.1:8880/)",
                    "   Race   0:21.0  lap 1/1  green  (live timing page http://127.0.0.1:8880/)",
                    "-- Race over at 1:48.6",
                    "   between sessions for 20 s  (live timing page http://127.0.0.1:8880/)"]
        now = [0.0]
        out = io.StringIO()
        shown = self.demo_output.SparseProgress(out, self.URL, clock=lambda: now[0])
        for seconds, line in given:
            now[0] = seconds
            shown.line(line)
        shown.end()
        self.assertEqual(out.getvalue().splitlines(), expected)

    def test_on_a_terminal_progress_is_one_line_written_over(self):
        out = io.StringIO()
        shown = self.demo_output.OneProgressLine(out)
        for line in ["== Race", "   Race 0:01.0", "   Race 0:02.0", "-- Race over", "   between sessions"]:
            shown.line(line)
        shown.end()
        self.assertEqual(out.getvalue(), "== Race\n\r\x1b[K   Race 0:01.0\r\x1b[K   Race 0:02.0\r\x1b[K"
                                         "-- Race over\n\r\x1b[K   between sessions\n")

    def test_a_progress_line_is_cut_to_the_terminal_width(self):
        out = io.StringIO()
        shown = self.demo_output.OneProgressLine(out)
        with unittest.mock.patch("shutil.get_terminal_size", return_value=os.terminal_size((20, 24))):
            shown.line("   Race          1:40.2  lap 1/8  leader Dana Ulrich (GT3)  green")
        self.assertEqual(out.getvalue(), "\r\x1b[K   Race          1:")  # 19 of 20 columns


class HelpTest(unittest.TestCase):
    def test_help_prints_the_usage_and_runs_nothing(self):
        with tempfile.TemporaryDirectory() as scratch:
            scratch = Path(scratch)
            for arguments in (["--help"], ["--live", "--cars", "3", "-h"]):
                with self.subTest(arguments=arguments):
                    result = subprocess.run(
                        ["bash", str(DEMO), "--workdir", str(scratch / "work"), *arguments],
                        capture_output=True, text=True, timeout=60,
                        env=trimmed_environment(ZOLVARIN_BUILD_DIR=str(scratch / "build"),
                                                ZOLVARIN_WINEPREFIX=str(scratch / "prefix")))
                    self.assertEqual(result.returncode, 0, result.stderr)
                    lines = result.stdout.splitlines()
                    self.assertEqual(lines[0],
                                     "usage: bash scripts/demo.sh [--live] [--race-only] [race_host options]")
                    for line in ("  ZOLVARIN_LIVE_PORT=N      the live timing page's port (8880)",
                                 "  ZOLVARIN_LIVE_HOLD=S      without a terminal, seconds the page stays after the"
                                 " event (60)",
                                 "usage: race_host [options]",
                                 "  --cars N          cars in the field, 1 to 128 (20)"):
                        self.assertIn(line, lines)
                    self.assertEqual(result.stderr, "")
                    self.assertEqual(os.listdir(scratch), [], "no build, no prefix, no working folder")

    def test_the_race_host_part_is_what_race_host_prints(self):
        demo = subprocess.run(["bash", str(DEMO), "--help"], capture_output=True, text=True, timeout=60,
                              env=trimmed_environment())
        host = subprocess.run([str(RUN_UNDER_WINE), str(BUILD / "tools" / "race_host" / "race_host.exe"),
                               "--help"], capture_output=True, text=True, timeout=120,
                              env=dict(os.environ, ZOLVARIN_WINEPREFIX=str(PREFIX)))
        self.assertEqual(host.returncode, 0, host.stderr)
        usage = host.stdout.replace("\r\n", "\n")
        self.assertTrue(usage.startswith("usage: race_host"))
        self.assertTrue(demo.stdout.endswith("\n\n" + usage), demo.stdout)


class LiveRunTest(unittest.TestCase):
    """One --live race of three cars with the player "Jürgen" in a profile folder, on a port that
    is taken, run from build/demo-test with a relative --workdir; stopped with SIGTERM while the
    page stays after the event."""

    @classmethod
    def setUpClass(cls):
        cls.work = SCRATCH / "live"
        shutil.rmtree(cls.work, ignore_errors=True)
        cls.taken = socket.socket()
        cls.taken.bind(("127.0.0.1", 0))
        cls.taken.listen()
        cls.taken_port = cls.taken.getsockname()[1]
        cls.log = SCRATCH / "live-output.txt"
        with open(cls.log, "w") as output:
            demo = start_demo(["--live", "--speed", "0", "--cars", "3", "--sessions", "race", "--laps", "1",
                               "--subfolders", "--profile", "Jürgen", "--workdir", "live"], output,
                              cwd=SCRATCH, ZOLVARIN_LIVE_PORT=str(cls.taken_port), ZOLVARIN_LIVE_HOLD="600")
        try:
            hold = wait_for_line(demo, cls.log, "demo: the live timing page stays at ")
            cls.url = hold.split(" at ", 1)[1].split(" ", 1)[0]
            cls.port = int(cls.url.rsplit(":", 1)[1].strip("/"))
            cls.page = fetch(cls.url)
            cls.scoring = fetch(cls.url + "CurrentScoring.xml")
            cls.kept = fetch(cls.url + "LastSessionScoring.xml")
            cls.hold_line = hold
        finally:
            cls.status = end(demo)
            cls.taken.close()
        cls.output = cls.log.read_text()
        cls.lines = cls.output.splitlines()

    def test_paths_are_shown_relative_to_the_checkout(self):
        self.assertNotIn(str(REPO), self.output)
        for line in (
                "demo: building the win64 preset in build/win64",
                'Loaded build/win64/InternalsPlugin.dll: "Zolvarin for rFactor2", type 3,'
                ' interface version 6',
                "Files (working folder build/demo-test/live):",
                "  plugin log               build/demo-test/live/Zolvarin/Zolvarin.log",
                "  scoring document         build/demo-test/live/Zolvarin/Jürgen/CurrentScoring.xml"
                "  (status document after Shutdown)",
                "  session copies           build/demo-test/live/RaceHost  (Race)",
                "  final scoring document   build/demo-test/live/RaceHost/FinalScoring.xml"):
            self.assertIn(line, self.lines)

    def test_a_taken_port_gives_another_and_the_demo_says_which(self):
        self.assertNotEqual(self.port, self.taken_port)
        self.assertIn("demo: port %d is taken (another demo?); the live timing page took port %d instead"
                      % (self.taken_port, self.port), self.lines)
        self.assertIn("demo: live timing page at http://127.0.0.1:%d/"
                      " (serving build/demo-test/live/Zolvarin/Jürgen)" % self.port, self.lines)

    def test_a_profile_beyond_ascii_gets_its_folder_and_its_name(self):
        folder = self.work / "Zolvarin" / "Jürgen"
        self.assertEqual(ET.parse(folder / "LastSessionScoring.xml").getroot().findtext(
            "SessionInfo/PlrFileName"), "Jürgen")
        self.assertIn("  2  Jürgen       GT3       1  1:27.446      +1.394     0", self.lines)

    def test_without_a_terminal_the_ended_event_stays_served(self):
        self.assertEqual(self.hold_line, "demo: the live timing page stays at http://127.0.0.1:%d/ for 600 s "
                                         "(ZOLVARIN_LIVE_HOLD)" % self.port)
        self.assertEqual(self.page[0], 200)
        self.assertIn(b"<html", self.page[1])
        self.assertEqual(ET.fromstring(self.scoring[1]).findtext("SessionInfo/ServerState"), "0")
        kept = ET.fromstring(self.kept[1])
        self.assertEqual(kept.findtext("SessionInfo/PlrFileName"), "Jürgen")
        self.assertEqual(len(kept.findall("Slots/Slot")), 3)

    def test_a_signal_ends_the_demo_and_undoes_what_it_started(self):
        self.assertEqual(self.status, 143)
        self.assertFalse(accepts(self.port), "the page's server is stopped")
        self.assertFalse((self.work / "Zolvarin.ini").exists(), "--subfolders left no Zolvarin.ini behind")


class HeldPrefixTest(unittest.TestCase):
    def test_a_held_prefix_is_named_and_the_way_beside_it_shown(self):
        work = SCRATCH / "held"
        shutil.rmtree(work, ignore_errors=True)
        host_log = SCRATCH / "held-host.txt"
        demo_log = SCRATCH / "held-demo.txt"
        with open(host_log, "w") as output:
            host = subprocess.Popen(
                [str(RUN_UNDER_WINE), str(BUILD / "tools" / "race_host" / "race_host.exe"), "--realtime",
                 "--cars", "3", "--sessions", "race", "--laps", "1", "--workdir", str(SCRATCH / "held-host")],
                stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT,
                env=dict(os.environ, ZOLVARIN_WINEPREFIX=str(PREFIX)))
        try:
            wait_for_line(host, host_log, "== Race")
            with open(demo_log, "w") as output:
                demo = start_demo(["--speed", "0", "--workdir", str(work)], output)
            try:
                named = wait_for_line(demo, demo_log, "demo: the Wine prefix ")
                beside = wait_for_line(demo, demo_log, "demo:   ")
            finally:
                end(demo)
        finally:
            subprocess.run([str(RUN_UNDER_WINE), "--stop-server"],
                           env=dict(os.environ, ZOLVARIN_WINEPREFIX=str(PREFIX)))
            host.wait(timeout=60)
        self.assertTrue(named.startswith("demo: the Wine prefix build/wine-prefix-demo-test is in use by "
                                         "race_host.exe (pid %d, from " % host.pid), named)
        self.assertEqual(beside, "demo:   ZOLVARIN_WINEPREFIX=build/wine-prefix-2 bash scripts/demo.sh "
                                 "--workdir demo-2 ...")
        self.assertFalse(work.exists(), "the demo waits instead of running in the held prefix")


if __name__ == "__main__":
    unittest.main()
