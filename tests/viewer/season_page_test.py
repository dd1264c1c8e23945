"""The season page in headless Chromium: the standings, rounds and decisions drawn from a small
published season (season_fixture/, the files zolvarin-league publish writes, valid against their
schemas), value for value; and its live view of two splits at once, each tower read across origins
from its own server (lighttpd and nginx, each given the page's origin) holding documents the real
DLL wrote under the race host, and nothing read from a server that does not name the page's origin.
Run from viewer_test.py, which makes the race host's runs.
"""
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from support import (REPO, RUNS, Lighttpd, Nginx, Page, Site, browser, free_port, places_and_drivers,
                     set_up_runs)

setUpModule = set_up_runs

FIXTURE = Path(__file__).resolve().parent / "season_fixture"
SCHEMAS = REPO / "schemas"


def fixture_files():
    return {str(path.relative_to(FIXTURE)): path.read_bytes() for path in FIXTURE.rglob("*.json")}


def rows(page, body):
    return [row["cells"] for row in page.rows.get(body, [])]


def classes(page, body, column):
    """Each row's classes of its cells of a column (col-NAME), as lists."""
    return [[c for c in cell if c != "col-" + column] for row in page.rows.get(body, [])
            for cell in row["cell_classes"] if "col-" + column in cell]


def items(page, list_id):
    """The texts of a list's items, from the dump."""
    block = re.search(r'<ul[^>]*id="%s"[^>]*>(.*?)</ul>' % list_id, page.source, re.S)
    return [html.unescape(re.sub(r"<[^>]+>", "", item)) for item in re.findall(r"<li>(.*?)</li>", block.group(1))]


def season_page(url, query="", budget_ms=3000):
    return Page(browser(url + "season.html" + query, "--dump-dom", budget_ms=budget_ms))


class PublishedFixtureTest(unittest.TestCase):
    def test_the_fixture_follows_the_schemas(self):
        try:
            import jsonschema
        except ImportError:
            self.fail("no jsonschema (scripts/setup.sh test installs python3-jsonschema)")
        for name, schema in (("standings.json", "standings.schema.json"),
                             ("results/round-1-Split-A-Race1.json", "results.schema.json"),
                             ("results/round-2-Split-A-Race1.json", "results.schema.json"),
                             ("results/round-2-Split-B-Race1.json", "results.schema.json")):
            with self.subTest(name):
                if not (SCHEMAS / schema).exists():
                    self.skipTest("schemas/%s is not on this branch yet" % schema)
                validator = jsonschema.Draft202012Validator(json.loads((SCHEMAS / schema).read_text()))
                validator.validate(json.loads((FIXTURE / name).read_text()))
        splits = jsonschema.Draft202012Validator(json.loads((SCHEMAS / "splits.schema.json").read_text()))
        splits.validate({"format": "zolvarin-splits-1", "servers": [
            {"live": "http://127.0.0.1:8081/", "name": "Split A"},
            {"live": "https://split-b.example/zolvarin/", "name": "Split B"}]})
        for live in ("http://127.0.0.1:8081", "javascript:alert(1)//", "https://a.example/?x/"):
            with self.subTest(live), self.assertRaises(jsonschema.ValidationError):
                splits.validate({"format": "zolvarin-splits-1", "servers": [{"live": live, "name": "S"}]})


class SeasonStandingsTest(unittest.TestCase):
    def test_the_standings_after_the_latest_round(self):
        with Site(fixture_files()) as url:
            page = season_page(url)
        self.assertEqual(page.text("league"), "Zolvarin Cup")
        self.assertEqual(page.text("season"), "2027")
        self.assertEqual(page.text("round-chooser"), "After round 1 2")
        self.assertIn("Standings after round 2: Hollow Bay", page.source)
        # Pos, Driver, Team, Class, R1, R2, Points
        self.assertEqual(rows(page, "drivers-rows"), [
            ["1", "Ben Cole", "Marlow", "Pro", "18", "25", "25"],
            ["2", "Ann Berg", "Alder Racing", "Pro", "25", "18*", "25"],
            ["3", "Dan Voss", "Kestrel", "Am", "9*", "\u2013", "9"],
            ["4", "Cleo Dunn", "Alder Racing", "Am", "15*", "DSQ*", "0"],
        ])
        self.assertEqual(classes(page, "drivers-rows", "round"), [
            ["dropped"], [], [], ["dropped", "penalised"], ["penalised"], ["dropped"], ["dropped", "penalised"],
            ["disqualified", "penalised"]])
        self.assertEqual(rows(page, "teams-rows"), [
            ["1", "Alder Racing", "Ann Berg, Cleo Dunn", "40", "18", "40"],
            ["2", "Marlow", "Ben Cole", "18", "25", "25"],
            ["3", "Kestrel", "Dan Voss", "9", "0", "9"],
        ])
        self.assertEqual(classes(page, "teams-rows", "round"), [[], ["dropped"], ["dropped"], [], [], ["dropped"]])
        self.assertIn("Class Am", page.source)
        self.assertEqual(rows(page, "class-0-rows"), [
            ["1", "Dan Voss", "Kestrel", "Am", "15*", "\u2013", "15"],
            ["2", "Cleo Dunn", "Alder Racing", "Am", "25*", "DSQ*", "0"],
        ])
        self.assertEqual(rows(page, "class-1-rows"), [
            ["1", "Ben Cole", "Marlow", "Pro", "18", "25", "25"],
            ["2", "Ann Berg", "Alder Racing", "Pro", "25", "18*", "25"],
        ])

    def test_each_rounds_results_and_decisions(self):
        with Site(fixture_files()) as url:
            page = season_page(url)
        # Pos, PIC, Driver, Class, Laps, Time / gap, Best lap, Status
        self.assertEqual(rows(page, "round-2-0-rows"), [
            ["1", "1", "Ben Cole", "Pro", "10", "15:01.250", "1:29.500", "Finished"],
            ["2", "2", "Ann Berg", "Pro", "10", "+3.500", "1:29.250", "Finished"],
        ])
        self.assertEqual(rows(page, "round-2-1-rows"), [["1", "1", "Cleo Dunn", "Am", "10", "DQ", "1:31.750", "DQ"]])
        self.assertEqual(rows(page, "round-1-0-rows"), [
            ["1", "1", "Ann Berg", "Pro", "8", "11:52.345", "1:28.123", "Finished"],
            ["2", "2", "Ben Cole", "Pro", "8", "+2.155", "1:28.456", "Finished"],
            ["3", "1", "Cleo Dunn", "Am", "7", "+1 lap", "1:30.001", "Finished"],
            ["4", "2", "Dan Voss", "Am", "3", "DNF", "\u2013", "DNF"],
        ])
        self.assertEqual(items(page, "round-2-penalties"), [
            "Ann Berg: Race1 on Split A: dropped 1 place (Track limits, lap 6)",
            "Cleo Dunn: Race1 on Split B: disqualified (Ride height below the minimum)"])
        self.assertEqual(items(page, "round-1-penalties"), [
            "Dan Voss: Race1 on Split A: 3 points taken (Ignored blue flags)",
            "Cleo Dunn: Race1 on Split A: 5 s added (Unsafe rejoin at turn 4)"])
        self.assertIn("Race1 on Split B", page.source)
        self.assertNotIn("round-3-0-rows", page.rows)
        self.assertEqual(page.text("splits-note"), "The league names no server to watch live")

    def test_the_standings_after_an_earlier_round(self):
        with Site(fixture_files()) as url:
            page = season_page(url, "?after=1")
        self.assertIn("Standings after round 1: Rivermoor", page.source)
        self.assertEqual(rows(page, "drivers-rows"), [
            ["1", "Ann Berg", "Alder Racing", "Pro", "25", "25"],
            ["2", "Ben Cole", "Marlow", "Pro", "18", "18"],
            ["3", "Cleo Dunn", "Alder Racing", "Am", "15*", "15"],
            ["4", "Dan Voss", "Kestrel", "Am", "9*", "9"],
        ])
        self.assertNotIn("round-2-0-rows", page.rows)
        self.assertIn("round-1-0-rows", page.rows)

    def test_a_missing_or_foreign_standings_file_is_said(self):
        for what, files, note in (
                ("missing", {}, "standings.json could not be read: HTTP 404"),
                ("another format", {"standings.json": '{"format": "zolvarin-standings-9", "rounds": [], "after": []}'},
                 "standings.json could not be read: not a standings document of zolvarin-standings-1"),
                ("no round held", {"standings.json": '{"format": "zolvarin-standings-1", "rounds": [], "after": []}'},
                 "No round has been held yet")):
            with self.subTest(what), Site(files) as url:
                page = season_page(url, budget_ms=1500)
                self.assertEqual(page.text("season-note"), note)
                self.assertEqual(rows(page, "drivers-rows"), [])

    def test_a_missing_results_file_is_said_and_the_rest_drawn(self):
        files = fixture_files()
        del files["results/round-2-Split-B-Race1.json"]
        with Site(files) as url:
            page = season_page(url)
        self.assertIn("results/round-2-Split-B-Race1.json could not be read", page.source)
        self.assertEqual(len(rows(page, "round-2-0-rows")), 2)
        self.assertEqual(len(rows(page, "drivers-rows")), 4)


class LiveSplitsTest(unittest.TestCase):
    """Two splits live at once: split A a race on lighttpd, split B a qualifying on nginx, each the
    race host's documents as the DLL wrote them; and a third server that names another origin."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="viewer-splits-"))
        cls.race = RUNS["20"] / "RaceHost" / "Race" / "CurrentScoring.xml"
        cls.qualifying = RUNS["20"] / "RaceHost" / "Qualifying" / "CurrentScoring.xml"
        for name, document in (("a", cls.race), ("b", cls.qualifying), ("c", cls.race)):
            (cls.scratch / name).mkdir()
            shutil.copy(document, cls.scratch / name / "CurrentScoring.xml")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_each_splits_tower_side_by_side_from_its_own_server(self):
        port = free_port()
        origin = "http://127.0.0.1:%d" % port
        with Lighttpd(self.scratch / "a", [origin]) as a, Nginx(self.scratch / "b", [origin]) as b, \
                Lighttpd(self.scratch / "c", ["http://127.0.0.1:%d" % free_port()]) as c:
            splits = {"format": "zolvarin-splits-1", "servers": [{"name": "Split A", "live": a},
                                                                 {"name": "Split B", "live": b},
                                                                 {"name": "Split C", "live": c}]}
            files = dict(fixture_files(), **{"splits.json": json.dumps(splits)})
            with Site(files, port=port) as url:
                page = season_page(url, budget_ms=4000)
        race = [cells for cells in rows(page, "split-0-rows")]
        qualifying = [cells for cells in rows(page, "split-1-rows")]
        self.assertEqual(page.text("split-0-session"), "Rivermoor Circuit \u2013 Race 1")
        self.assertEqual(page.text("split-1-session"), "Rivermoor Circuit \u2013 Qualifying 1")
        self.assertEqual(race[:2], [["1", "Hugo Ulrich", "GT3", "8", "Leader"], ["2", "Alex Brandt", "GT3", "8", "+2.247"]])
        self.assertEqual([(int(cells[0]), cells[1]) for cells in race], places_and_drivers(self.race))
        self.assertEqual([(int(cells[0]), cells[1]) for cells in qualifying], places_and_drivers(self.qualifying))
        self.assertEqual(qualifying[0][4], "Fastest")
        self.assertEqual(page.text("split-0-state"), "")
        self.assertEqual(rows(page, "split-2-rows"), [])
        self.assertEqual(page.text("split-2-state"), "Waiting for Split C")


    def test_a_split_between_sessions_shows_its_kept_one_and_a_silent_one_keeps_its_last(self):
        """Split A answers once, then no more: its tower stays, under a line saying since when. Split
        B holds the status form between sessions: the tower of its kept session. Both on the page's
        own server (no origin is crossed here)."""
        kept = RUNS["20"] / "Zolvarin" / "LastSessionScoring.xml"
        status = (RUNS["20"] / "Zolvarin" / "CurrentScoring.xml").read_text(encoding="utf-8")
        self.assertNotIn("<Slot>", status, "the run ends with the status form")
        port = free_port()
        url = "http://127.0.0.1:%d/" % port
        splits = {"format": "zolvarin-splits-1", "servers": [{"name": "Split A", "live": url + "a/"},
                                                             {"name": "Split B", "live": url + "b/"}]}
        files = dict(fixture_files(), **{"splits.json": json.dumps(splits), "b/CurrentScoring.xml": status,
                                         "b/LastSessionScoring.xml": kept.read_bytes()})
        sequences = {"a/CurrentScoring.xml": [self.race.read_text(encoding="utf-8"), None]}
        with Site(files, sequences=sequences, port=port):
            page = season_page(url, budget_ms=4000)
        race = rows(page, "split-0-rows")
        self.assertEqual(race[0], ["1", "Hugo Ulrich", "GT3", "8", "Leader"])
        self.assertEqual([(int(cells[0]), cells[1]) for cells in race], places_and_drivers(self.race))
        self.assertRegex(page.text("split-0-state"), r"^Split A does not answer: showing what it held [0-9] s ago$")
        self.assertEqual([(int(cells[0]), cells[1]) for cells in rows(page, "split-1-rows")], places_and_drivers(kept))
        self.assertEqual(page.text("split-1-session"), "Rivermoor Circuit \u2013 Race 1")
        self.assertEqual(page.text("split-1-state"), "")


class PublishedSeasonTest(unittest.TestCase):
    """The page on what zolvarin-league itself publishes from the real DLL's kept sessions: a server
    whose Zolvarin folder lighttpd serves (the kept sessions gathered over HTTP, its live files read
    by the page across origins), a round of its race, two entries and a points deduction."""

    LEAGUE = """name = "Page Cup"
season = "2027"
archive = "cup.sqlite"

[[servers]]
name = "split-a"
url = "{url}"

[[rounds]]
name = "Rivermoor"
sessions = [{{ server = "split-a", session = "Race1", start = "{start}" }}]

[[entries]]
driver = "Hugo Ulrich"
team = "Marlow"
class = "Pro"

[[entries]]
driver = "Alex Brandt"
team = "Alder"
class = "Pro"

[points]
race = "f1"

[[decisions]]
round = 1
session = "Race1"
driver = "Alex Brandt"
kind = "points"
points = 3
reason = "Ignoring blue flags"
"""

    def test_the_published_season_and_its_split_live(self):
        tool = Path(os.environ.get("ZOLVARIN_NATIVE_DIR", REPO / "build" / "native")) / "tools" / "league" / \
            "zolvarin-league"
        if not tool.exists():
            self.skipTest("no zolvarin-league (the native build makes it)")
        with tempfile.TemporaryDirectory(prefix="viewer-published-") as scratch:
            scratch = Path(scratch)
            shutil.copytree(RUNS["20"] / "Zolvarin", scratch / "server")
            race = next((scratch / "server" / "Sessions").glob("*-Race1-Scoring.xml")).name
            port = free_port()
            with Lighttpd(scratch / "server", ["http://127.0.0.1:%d" % port]) as live:
                (scratch / "cup.toml").write_text(self.LEAGUE.format(url=live.rstrip("/"), start=race[:19]))
                for command in (["gather", str(scratch / "cup.toml")],
                                ["publish", str(scratch / "cup.toml"), str(scratch / "site")]):
                    done = subprocess.run([str(tool)] + command, capture_output=True, text=True, timeout=120)
                    self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                site = {str(path.relative_to(scratch / "site")): path.read_bytes()
                        for path in (scratch / "site").rglob("*") if path.is_file()}
                self.assertEqual(json.loads(site["splits.json"]), {"format": "zolvarin-splits-1", "servers": [
                    {"live": live, "name": "split-a"}]})
                with Site(site, port=port) as url:  # the page as published, over the checkout's copy
                    page = season_page(url, budget_ms=4000)
        self.assertEqual(site["season.html"], (REPO / "viewer" / "season.html").read_bytes())
        self.assertEqual(page.text("league"), "Page Cup")
        self.assertEqual(rows(page, "drivers-rows"), [["1", "Hugo Ulrich", "Marlow", "Pro", "25", "25"],
                                                      ["2", "Alex Brandt", "Alder", "Pro", "15*", "15"]])
        self.assertEqual(items(page, "round-1-penalties"),
                         ["Alex Brandt: Race1 on split-a: 3 points taken (Ignoring blue flags)"])
        results = rows(page, "round-1-0-rows")
        self.assertEqual(len(results), 20)
        self.assertEqual([cells[:5] for cells in results[:2]], [["1", "1", "Hugo Ulrich", "GT3", "8"],
                                                                ["2", "2", "Alex Brandt", "GT3", "8"]])
        self.assertEqual(results[1][5:], ["+2.247", "1:27.678", "Finished"])
        # The server's live document is the status form once the run is over: the split shows its
        # kept race.
        live_rows = rows(page, "split-0-rows")
        self.assertEqual(live_rows[:2], [["1", "Hugo Ulrich", "GT3", "8", "Leader"],
                                         ["2", "Alex Brandt", "GT3", "8", "+2.247"]])
        self.assertEqual(page.text("split-0-session"), "Rivermoor Circuit \u2013 Race 1")


if __name__ == "__main__":
    import race_host_test
    race_host_test.take_build_dir(sys.argv)
    unittest.main()
