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
import json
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

# The published CSV files, written out: checked by hand against the race host's own records of each
# race (RaceHost/Race/Classification.txt, LapRecord.txt) and the league file's rules.
EXPECTED = {
    "standings-drivers.csv": (
        '"position","driver","number","code","nationality","team","class","points","wins","round 1 points","round 1 position","round 1 dropped","round 1 disqualified","round 1 penalties","round 2 points","round 2 position","round 2 dropped","round 2 disqualified","round 2 penalties","round 3 points","round 3 position","round 3 dropped","round 3 disqualified","round 3 penalties"\r\n'
        '"1","Ben Okafor","11","","","Halden","Pro","66","2","35","1","0","0","","31","1","0","0","","0","","1","0",""\r\n'
        '"2","Jana Kowalski","84","KOW","","Redcliff","Pro","65","1","28","2","0","0","time: Track limits at the chicane, lap 2","23","2","1","0","","37","1","0","0",""\r\n'
        '"3","Ana Costa","10","COS","PT","Vellmar","Pro","53","2","27","1","0","0","","26","1","0","0","points: Unsafe release","20","2","1","0",""\r\n'
        '"4","Dario Dufour","48","","","Halden","Am","35","0","19","2","0","0","","16","3","0","0","position: Forcing Karel Zeller off at turn 4","0","","1","0",""\r\n'
        '"5","Karel Zeller","85","","","Northgate","Am","35","0","17","3","0","0","","18","2","0","0","","0","","1","0",""\r\n'
        '"6","Cyril Ibsen","121","","","Redcliff","Am","27","0","12","4","1","0","","12","4","0","0","","15","3","0","0",""\r\n'
        '"7","C. Novak","47","","","Redcliff","Pro","17","0","16","3","0","0","","15","3","1","0","","1","","0","1","disqualification: Car under the minimum weight"\r\n'
    ),
    "standings-teams.csv": (
        '"position","team","points","drivers","round 1 points","round 1 dropped","round 2 points","round 2 dropped","round 3 points","round 3 dropped"\r\n'
        '"1","Halden","101","Ben Okafor; Dario Dufour","54","0","47","0","0","1"\r\n'
        '"2","Redcliff","92","C. Novak; Cyril Ibsen; Jana Kowalski","40","0","35","1","52","0"\r\n'
        '"3","Vellmar","84","Ana Costa; C. Novak","43","0","41","0","20","1"\r\n'
        '"4","Northgate","35","Karel Zeller","17","0","18","0","0","1"\r\n'
    ),
    "standings-classes.csv": (
        '"position","driver","number","code","nationality","team","class","points","wins","round 1 points","round 1 position","round 1 dropped","round 1 disqualified","round 1 penalties","round 2 points","round 2 position","round 2 dropped","round 2 disqualified","round 2 penalties","round 3 points","round 3 position","round 3 dropped","round 3 disqualified","round 3 penalties"\r\n'
        '"1","C. Novak","47","","","Redcliff","Am","67","2","35","1","0","0","","32","1","0","0","","0","","1","0",""\r\n'
        '"2","Dario Dufour","48","","","Halden","Am","58","1","33","1","0","0","","25","2","0","0","position: Forcing Karel Zeller off at turn 4","0","","1","0",""\r\n'
        '"3","Cyril Ibsen","121","","","Redcliff","Am","57","1","20","2","0","0","","18","2","1","0","","37","1","0","0",""\r\n'
        '"4","Karel Zeller","85","","","Northgate","Am","47","1","22","2","0","0","","25","1","0","0","","0","","1","0",""\r\n'
        '"1","Ben Okafor","11","","","Halden","Pro","67","2","35","1","0","0","","32","1","0","0","","0","","1","0",""\r\n'
        '"2","Jana Kowalski","84","KOW","","Redcliff","Pro","65","1","28","2","0","0","time: Track limits at the chicane, lap 2","23","2","1","0","","37","1","0","0",""\r\n'
        '"3","Ana Costa","10","COS","PT","Vellmar","Pro","53","2","27","1","0","0","","26","1","0","0","points: Unsafe release","20","2","1","0",""\r\n'
        '"4","C. Novak","47","","","Redcliff","Pro","1","0","0","","1","0","","0","","0","0","","1","","0","1","disqualification: Car under the minimum weight"\r\n'
    ),
    "results/round-01-eu-Race1.csv": (
        '"position","class position","class","number","driver","team","vehicle","laps","total time","gap to winner","laps behind","best lap","best lap number","stops","status","original position","decisions"\r\n'
        '"1","1","GT3","10","Ana Costa","Vellmar","Vellmar Autosport #10 GT3","3","265.368","0.000","0","86.807","3","0","finished","2",""\r\n'
        '"2","2","GT3","84","Jana Kowalski","Redcliff","Redcliff Engineering #84 GT3","3","266.282","0.637","0","85.549","3","0","finished","1","time: Track limits at the chicane, lap 2"\r\n'
        '"3","3","GT3","47","Carla Novak","Vellmar","Vellmar Autosport #47 GT3","3","267.361","2.180","0","87.734","2","0","finished","3",""\r\n'
        '"4","1","GT4","121","Cyril Ibsen","Redcliff","Redcliff Engineering #121 GT4","3","291.553","26.535","0","94.764","3","0","finished","4",""\r\n'
    ),
    "results/round-02-eu-Race1.csv": (
        '"position","class position","class","number","driver","team","vehicle","laps","total time","gap to winner","laps behind","best lap","best lap number","stops","status","original position","decisions"\r\n'
        '"1","1","GT3","10","Ana Costa","Vellmar","Vellmar Autosport #10 GT3","4","409.547","0.000","0","85.916","4","1","finished","1","points: Unsafe release"\r\n'
        '"2","2","GT3","84","Jana Kowalski","Redcliff","Redcliff Engineering #84 GT3","4","410.703","1.244","0","84.558","4","1","finished","2",""\r\n'
        '"3","3","GT3","47","Carla Novak","Vellmar","Vellmar Autosport #47 GT3","4","411.669","2.401","0","85.806","4","1","finished","3",""\r\n'
        '"4","1","GT4","121","Cyril Ibsen","Redcliff","Redcliff Engineering #121 GT4","4","452.685","43.954","0","94.064","4","1","finished","4",""\r\n'
    ),
    "results/round-02-us-Race1.csv": (
        '"position","class position","class","number","driver","team","vehicle","laps","total time","gap to winner","laps behind","best lap","best lap number","stops","status","original position","decisions"\r\n'
        '"1","1","GT3","11","Ben Okafor","Halden","Halden GP #11 GT3","4","381.174","0.000","0","85.312","4","1","finished","1",""\r\n'
        '"2","2","GT3","85","Karel Zeller","Northgate","Northgate Competition #85 GT3","4","383.911","3.065","0","84.953","4","1","finished","3",""\r\n'
        '"3","3","GT3","48","Dario Dufour","Halden","Halden GP #48 GT3","4","381.113","0.385","0","84.667","4","1","finished","2","position: Forcing Karel Zeller off at turn 4"\r\n'
        '"4","1","GT4","","Dana Ibsen","","Northgate Competition #122 GT4","4","410.498","30.400","0","91.990","4","1","finished","4",""\r\n'
    ),
    "results/round-03-eu-Race1.csv": (
        '"position","class position","class","number","driver","team","vehicle","laps","total time","gap to winner","laps behind","best lap","best lap number","stops","status","original position","decisions"\r\n'
        '"1","1","GT3","84","Jana Kowalski","Redcliff","Redcliff Engineering #84 GT3","5","492.798","0.000","0","83.867","5","1","finished","1",""\r\n'
        '"2","2","GT3","10","Ana Costa","Vellmar","Vellmar Autosport #10 GT3","5","494.824","1.937","0","85.277","5","1","finished","2",""\r\n'
        '"3","1","GT4","121","Cyril Ibsen","Redcliff","Redcliff Engineering #121 GT4","5","542.107","50.037","0","94.096","5","1","finished","4",""\r\n'
        '"4","3","GT3","47","Carla Novak","Redcliff","Vellmar Autosport #47 GT3","5","506.289","","0","86.059","5","1","dq","3","disqualification: Car under the minimum weight"\r\n'
    ),
}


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

    def test_results_and_standings_as_expected(self):
        for name, expected in EXPECTED.items():
            with self.subTest(name=name):
                data = (self.scratch / "site" / name).read_bytes()
                self.assertTrue(data.startswith(b"\xef\xbb\xbf"))
                self.assertEqual(data[3:].decode("utf-8"), "".join(expected))

    def test_standings_document_explains_rounds_and_penalties(self):
        standings = json.loads((self.scratch / "site" / "standings.json").read_text(encoding="utf-8"))
        self.assertEqual([(r["number"], r["name"], r["held"]) for r in standings["rounds"]],
                         [(1, "Rivermoor", True), (2, "Kessel Ring", True), (3, "Alder Park", True)])
        self.assertEqual(masked(json.dumps(standings["rounds"][1], sort_keys=True)),
                         '{"held": true, "name": "Kessel Ring", "number": 2, "sessions": ['
                         '{"csv": "results/round-02-eu-Race1.csv", "results": "results/round-02-eu-Race1.json", '
                         '"server": "eu", "session": "Race1", "start": "START"}, '
                         '{"csv": "results/round-02-us-Race1.csv", "results": "results/round-02-us-Race1.json", '
                         '"server": "us", "session": "Race1", "start": "START"}]}')
        self.assertEqual(standings["unmatched"], [
            {"driver": "Dana Ibsen", "round": 1, "server": "us", "session": "Qualifying1"},
            {"driver": "Dana Ibsen", "round": 1, "server": "us", "session": "Race1"},
            {"driver": "Dana Ibsen", "round": 2, "server": "us", "session": "Race1"},
        ])
        self.assertEqual([a["round"] for a in standings["after"]], [1, 2, 3])
        self.assertEqual([(d["position"], d["driver"], d["points"]) for d in standings["after"][0]["drivers"]], [
            (1, "Ben Okafor", 35), (2, "Jana Kowalski", 28), (3, "Ana Costa", 27), (4, "Dario Dufour", 19),
            (5, "Karel Zeller", 17), (6, "C. Novak", 16), (7, "Cyril Ibsen", 12)])
        novak = standings["after"][2]["drivers"][6]
        self.assertEqual(json.dumps(novak, sort_keys=True),
                         '{"class": "Pro", "driver": "C. Novak", "number": 47, "points": 17, "position": 7, '
                         '"rounds": [{"bonus": 0, "disqualified": false, "dropped": false, "penalties": [], '
                         '"points": 16, "position": 3, "round": 1, "started": true}, {"bonus": 0, '
                         '"disqualified": false, "dropped": true, "penalties": [], "points": 15, "position": 3, '
                         '"round": 2, "started": true}, {"bonus": 0, "disqualified": true, "dropped": false, '
                         '"penalties": [{"kind": "disqualification", "reason": "Car under the minimum weight", '
                         '"server": "eu", "session": "Race1"}], "points": 1, "round": 3, "started": true}], '
                         '"team": "Redcliff", "wins": 0}')

    def test_published_results_keep_the_original_result(self):
        race = json.loads((self.scratch / "site" / "results" / "round-01-eu-Race1.json").read_text(encoding="utf-8"))
        jana = race["cars"][1]
        self.assertEqual((jana["driver"], jana["position"], jana["original"]["position"]), ("Jana Kowalski", 2, 1))
        self.assertEqual(jana["decisions"], [{"kind": "time", "reason": "Track limits at the chicane, lap 2",
                                              "seconds": 5.0}])
        self.assertEqual(jana["totalTime"], 266.282)
        self.assertEqual(jana["original"]["totalTime"], 261.282)
        self.assertEqual(race["league"], {"name": "Rivermoor Cup", "round": 1, "roundName": "Rivermoor",
                                          "season": "2027", "server": "eu"})

    def test_a_league_file_with_a_mistake_publishes_nothing(self):
        broken = self.scratch / "broken.toml"
        broken.write_text((self.scratch / "cup.toml").read_text().replace('kind = "points"', 'kind = "fine"'))
        result = league_tool("publish", broken, self.scratch / "nothing")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, "%s:119: the kind 'fine'; expected time, position, disqualification or "
                         "points\n" % broken)
        self.assertFalse((self.scratch / "nothing").exists())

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
