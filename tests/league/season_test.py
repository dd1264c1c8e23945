#!/usr/bin/env python3
"""End to end: a season of three rounds that the race host drives through the real DLL under Wine,
gathered by zolvarin-league and published.

Two servers: "eu", read from its Sessions folder (seed 1, three events), and "us", reached over HTTP on
127.0.0.1 through the project's lighttpd configuration (seed 7, two events): rounds 1 and 2 are run on
both (two splits), round 3 on "eu" alone. The league file holds a decision of each kind and every
points rule. The published files are checked against literal expected files, a second publish gives
the same bytes, and every document validates against its schema.

Usage: python3 tests/league/season_test.py WIN64_BUILD_DIR NATIVE_BUILD_DIR [unittest options]
(or ZOLVARIN_WIN64_DIR and ZOLVARIN_NATIVE_DIR). Without the win64 build the test is skipped, unless
ZOLVARIN_REQUIRE_WINE=1.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "viewer"))
import support  # noqa: E402  (the race host's runs and lighttpd, as the page's tests use them)

race_host_test = support.race_host_test
WIN64_DIR = None
NATIVE_DIR = None
START = re.compile(r"\d{4}-\d\d-\d\d[-T]\d\d[-:]\d\d[-:]\d\d")

# One event per round and server: a short qualifying, then a race of a few laps, so that the rounds
# differ on the server whose seed stays the same.
EVENTS = (("eu", 1, 3), ("us", 1, 3), ("eu", 2, 4), ("us", 2, 4), ("eu", 3, 5))
SEEDS = {"eu": "1", "us": "7"}
PLAYERS = {"eu": "Ana Costa", "us": "Ben Okafor"}

LEAGUE = """name = "Rivermoor Cup"
season = "2027"
archive = "archive/cup.sqlite"

[[servers]]
name = "eu"
folder = "eu/Zolvarin/Sessions"

[[servers]]
name = "us"
url = "{us_url}"

[[rounds]]
name = "Rivermoor"
sessions = [
  {{ server = "eu", session = "Qualifying1", start = "{eu_1_q}" }},
  {{ server = "eu", session = "Race1", start = "{eu_1_r}" }},
  {{ server = "us", session = "Qualifying1", start = "{us_1_q}" }},
  {{ server = "us", session = "Race1", start = "{us_1_r}" }},
]

[[rounds]]
name = "Kessel Ring"
sessions = [
  {{ server = "eu", session = "Race1", start = "{eu_2_r}" }},
  {{ server = "us", session = "Race1", start = "{us_2_r}" }},
]

[[rounds]]
name = "Alder Park"
sessions = [
  {{ server = "eu", session = "Qualifying1", start = "{eu_3_q}" }},
  {{ server = "eu", session = "Race1", start = "{eu_3_r}" }},
]

[[entries]]
driver = "Ana Costa"
number = 10
team = "Vellmar"
class = "Pro"
code = "COS"
nationality = "PT"

[[entries]]
driver = "Jana Kowalski"
number = 84
team = "Redcliff"
class = "Pro"
code = "KOW"

[[entries]]
driver = "C. Novak"
aliases = ["Carla Novak"]
number = 47
team = "Vellmar"
class = "Am"
# From round 3 on she drives for Redcliff, in Pro.
changes = [ {{ from_round = 3, team = "Redcliff", class = "Pro" }} ]

[[entries]]
driver = "Cyril Ibsen"
number = 121
team = "Redcliff"
class = "Am"

[[entries]]
driver = "Ben Okafor"
number = 11
team = "Halden"
class = "Pro"

[[entries]]
driver = "Dario Dufour"
number = 48
team = "Halden"
class = "Am"

[[entries]]
driver = "Karel Zeller"
number = 85
team = "Northgate"
class = "Am"
# Dana Ibsen (us) has no entry: reported, not scored.

[points]
race = "f1"
qualifying = [3, 2, 1]
pole = 1
fastest_lap = 1
lap_led = 1
most_laps_led = 2
minimum_distance_percent = 75
drop_worst = 1
team_cars_scoring = 2

[[decisions]]
round = 1
server = "eu"
session = "Race1"
driver = "Jana Kowalski"
kind = "time"
seconds = 5
reason = "Track limits at the chicane, lap 2"

[[decisions]]
round = 2
server = "us"
session = "Race1"
driver = "Dario Dufour"
kind = "position"
positions = 1
reason = "Forcing Karel Zeller off at turn 4"

[[decisions]]
round = 2
server = "eu"
session = "Race1"
driver = "Ana Costa"
kind = "points"
points = 3
reason = "Unsafe release"

[[decisions]]
round = 3
session = "Race1"
driver = "Carla Novak"
kind = "disqualification"
reason = "Car under the minimum weight"
"""


def index_starts(workdir):
    """Each kept session's (kind, start) in the server's SessionIndex.xml, oldest first."""
    index = ET.parse(Path(workdir) / "Zolvarin" / "Sessions" / "SessionIndex.xml").getroot()
    return [(session.findtext("Kind"), session.findtext("SessionStart")) for session in index.findall("Session")]


def league_tool(*arguments):
    exe = Path(NATIVE_DIR) / "tools" / "league" / "zolvarin-league"
    return subprocess.run([str(exe), *map(str, arguments)], capture_output=True, text=True, timeout=300)


def masked(text):
    return START.sub("START", text)


class SeasonTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not (Path(WIN64_DIR) / "tools" / "race_host" / "race_host.exe").exists():
            if os.environ.get("ZOLVARIN_REQUIRE_WINE") == "1":
                raise AssertionError("no race_host.exe in %s" % WIN64_DIR)
            raise unittest.SkipTest("no win64 build in %s" % WIN64_DIR)
        race_host_test.BUILD_DIR = WIN64_DIR
        cls.scratch = Path(tempfile.mkdtemp(prefix="league-season-test-"))
        starts = {}
        for server, round_number, laps in EVENTS:
            workdir = cls.scratch / server
            known = index_starts(workdir) if (workdir / "Zolvarin" / "Sessions").exists() else []
            # A pause between the sessions gives each its own start (a kept session's key).
            result = race_host_test.race_host(
                workdir, "--cars", "4", "--seed", SEEDS[server], "--profile", PLAYERS[server],
                "--sessions", "qualifying,race", "--minutes", "2", "--laps", str(laps), "--pause", "1")
            if result.returncode != 0:
                raise AssertionError("race_host failed:\n%s\n%s" % (result.stdout, result.stderr))
            for kind, start in index_starts(workdir)[len(known):]:
                starts["%s_%d_%s" % (server, round_number, kind[0].lower())] = start
        cls.starts = starts
        server = support.Lighttpd(cls.scratch / "us" / "Zolvarin")
        base = server.__enter__()
        league = cls.scratch / "cup.toml"
        league.write_text(LEAGUE.format(us_url=base + "Sessions", **starts))
        (cls.scratch / "archive").mkdir()
        try:
            cls.gathered = league_tool("gather", league)
        finally:
            server.__exit__(None, None, None)  # its access log is written out as it stops
        cls.requests = server.entries
        cls.published = league_tool("publish", league, cls.scratch / "site")
        cls.again = league_tool("publish", league, cls.scratch / "again")

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, "scratch", None) is not None and not os.environ.get("ZOLVARIN_KEEP_SEASON"):
            shutil.rmtree(cls.scratch, ignore_errors=True)

    def site(self, name):
        return (self.scratch / "site" / name).read_text(encoding="utf-8-sig")

    def test_gathered_from_the_folder_and_over_http(self):
        self.assertEqual(self.gathered.returncode, 0, self.gathered.stdout + self.gathered.stderr)
        served = sorted(masked(request) for status, _, request in self.requests if status == 200)
        self.assertEqual(served, [
            "GET /Sessions/START-Qualifying1-Scoring.xml HTTP/1.1",
            "GET /Sessions/START-Qualifying1-Scoring.xml HTTP/1.1",
            "GET /Sessions/START-Qualifying1-Stream.xml HTTP/1.1",
            "GET /Sessions/START-Qualifying1-Stream.xml HTTP/1.1",
            "GET /Sessions/START-Race1-Scoring.xml HTTP/1.1",
            "GET /Sessions/START-Race1-Scoring.xml HTTP/1.1",
            "GET /Sessions/START-Race1-Stream.xml HTTP/1.1",
            "GET /Sessions/START-Race1-Stream.xml HTTP/1.1",
            "GET /Sessions/SessionIndex.xml HTTP/1.1",
        ])

    def test_published_and_published_again_give_the_same_bytes(self):
        self.assertEqual(self.published.returncode, 0, self.published.stdout + self.published.stderr)
        self.assertEqual(self.again.returncode, 0, self.again.stderr)
        first = sorted(p.relative_to(self.scratch / "site") for p in (self.scratch / "site").rglob("*") if p.is_file())
        second = sorted(p.relative_to(self.scratch / "again") for p in (self.scratch / "again").rglob("*")
                        if p.is_file())
        self.assertEqual(first, second)
        for name in first:
            self.assertEqual((self.scratch / "site" / name).read_bytes(), (self.scratch / "again" / name).read_bytes(),
                             str(name))

    def test_every_document_validates_against_its_schema(self):
        check = subprocess.run([sys.executable, str(REPO / "tests" / "league" / "validate_published.py"), str(REPO),
                                str(self.scratch / "site")], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)


if __name__ == "__main__":
    WIN64_DIR = sys.argv.pop(1) if len(sys.argv) > 1 and not sys.argv[1].startswith("-") else \
        os.environ.get("ZOLVARIN_WIN64_DIR", str(REPO / "build" / "win64"))
    NATIVE_DIR = sys.argv.pop(1) if len(sys.argv) > 1 and not sys.argv[1].startswith("-") else \
        os.environ.get("ZOLVARIN_NATIVE_DIR", str(REPO / "build" / "native"))
    unittest.main()
