#!/usr/bin/env python3
"""The event bar in headless Chromium, on a race host event of practice, qualifying and race, paced so
that the race runs while the page is looked at, served by lighttpd (serve_live_page.sh) from the
plugin's own folder: during the race the practice and qualifying sessions shown value for value as
the race model's own records of them (its copies of each session's scoring document and stream at
its end, its PitRecord.txt), ?session= kept over a reload and by a click, a bad value ignored and
never asked for; and the index's host texts shown only as text.
Run from viewer_test.py, or alone: python3 tests/viewer/event_test.py [WIN64_BUILD_DIR]
"""
import csv
import html
import json
import re
import shutil
import sys
import time
import unittest
import urllib.parse
import xml.etree.ElementTree as ET
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from support import (HOSTILE_EVENT, Lighttpd, Page, PAGE_FILES, RUNS, Site, VIEWER, browser, cell,  # noqa: E402
                     race_document, race_files, race_host_test, set_up_runs)
from story_support import PacedRace, csv_of, session_record  # noqa: E402
from story_timed_test import ChartLines, PitRuns, best_laps, expected_steps  # noqa: E402

setUpModule = set_up_runs

HERE = Path(__file__).resolve().parent
# Timed sessions of half a minute, then a race long enough to look at while it runs.
EVENT = ("--cars", "8", "--seed", "5", "--minutes", "0.5", "--laps", "40", "--speed", "20")
KINDS = {"Practice": "Practice1", "Qualifying": "Qualifying1"}


def lap_text(seconds):
    """A lap time as the page writes it, 1:32.605."""
    minutes, rest = divmod(round(float(seconds) * 1000), 60000)
    return "%d:%06.3f" % (minutes, rest / 1000)


def expected_tower(document):
    """(place, driver, laps, best lap) of each car of a scoring document, in place order."""
    slots = sorted(ET.parse(document).getroot().iter("Slot"), key=lambda slot: int(slot.findtext("Place")))
    return [(slot.findtext("Place"), slot.findtext("DriverName"), slot.findtext("Laps"),
             lap_text(slot.findtext("BestLap")) if float(slot.findtext("BestLap")) > 0 else "")
            for slot in slots]


def shown_tower(page):
    rows = [row for row in page.rows["tower-rows"] if "group-head" not in row["class"]]
    return [(cell(row, "pos"), cell(row, "driver"), cell(row, "laps"),
             (re.findall(r"\d+:\d\d\.\d{3}", cell(row, "best")) or [""])[0]) for row in rows]


def bar(dump):
    """The event bar's links: (session name, text, current)."""
    nav = re.search(r'<nav id="event-bar"[^>]*>(.*?)</nav>', dump).group(1)
    return [(name, html.unescape(text), "current" in classes)
            for classes, name, text in re.findall(r'<a class="([^"]*)"[^>]*data-session="([^"]*)"[^>]*>([^<]*)</a>',
                                                   nav.replace("<a href", '<a class="" href'))]


class EventDuringTheRaceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = RUNS["scratch"] / "event"
        cls.folder = cls.work / "Zolvarin"
        cls.folder.mkdir(parents=True)
        for name in PAGE_FILES:
            shutil.copy(VIEWER / name, cls.folder)
        for name in ("event_click.html", "event_click.js"):
            shutil.copy(HERE / name, cls.folder)
        cls.race = PacedRace(cls.work, *EVENT).__enter__()
        cls.addClassCleanup(cls.race.__exit__, None, None, None)
        cls.wait_for_the_race()
        index = ET.parse(cls.folder / "Sessions" / "SessionIndex.xml").getroot()
        cls.names = {kind: session.findtext("ScoringFile")[:-len("-Scoring.xml")]
                     for session in index.iter("Session") for kind in [session.findtext("Kind")]}
        assert sorted(cls.names) == ["Practice1", "Qualifying1"], cls.names
        cls.server = Lighttpd(cls.folder)
        cls.url = cls.server.__enter__()
        cls.addClassCleanup(cls.server.__exit__, None, None, None)

    @classmethod
    def wait_for_the_race(cls, timeout=300):
        """Until the race has run a lap, practice and qualifying kept before it."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                document = (cls.folder / "CurrentScoring.xml").read_text(encoding="utf-8", errors="replace")
                if "<SessionID>10</SessionID>" in document and re.search(r"<Laps>[1-9]", document):
                    return
            except OSError:
                pass
            if cls.race.process.poll() is not None:
                raise AssertionError("race_host ended early:\n" + cls.race.printed())
            time.sleep(0.2)
        raise AssertionError("the race never started")

    def assert_race_runs(self):
        document = (self.folder / "CurrentScoring.xml").read_text(encoding="utf-8", errors="replace")
        self.assertIn("<SessionID>10</SessionID>", document, "the race still runs")

    def dump(self, query):
        dump = browser(self.url + "index.html" + query, "--dump-dom", "--window-size=1920,1080", budget_ms=4000)
        self.assert_race_runs()
        return dump

    def test_during_the_race_practice_and_qualifying_are_shown_as_their_records(self):
        for session, kind in KINDS.items():
            copies = self.work / "RaceHost" / session
            name = self.names[kind]
            with self.subTest(session):
                dump = self.dump("?session=" + name)  # as a reload of the chosen session's address
                page = Page(dump)
                self.assertEqual(page.body["data-showing"], "chosen")
                self.assertEqual(page.body["data-session"], name)
                self.assertEqual(bar(dump), [(self.names["Practice1"], "Practice 1 " + self.names["Practice1"][11:16]
                                              .replace("-", ":"), kind == "Practice1"),
                                             (self.names["Qualifying1"], "Qualifying 1 " + self.names["Qualifying1"]
                                              [11:16].replace("-", ":"), kind == "Qualifying1"),
                                             ("", "Live", False)])
                self.assertEqual(page.text("session-type"), {"Practice": "Practice 1", "Qualifying": "Qualifying 1"}[
                    session])
                self.assertEqual(shown_tower(page), expected_tower(copies / "CurrentScoring.xml"))
                class_bar = re.search(r'<nav id="class-bar"[^>]*>(.*?)</nav>', dump).group(1)
                self.assertEqual(re.findall(r'href="([^"]*)"', class_bar),
                                 ["?session=" + name, "?group=class&amp;session=" + name,
                                  "?class=GT3&amp;session=" + name, "?class=GT4&amp;session=" + name],
                                 "a class is chosen within the chosen session")
                # the story from the kept stream: each car's best-lap steps and its runs from the box
                stream = (copies / "CurrentStream.xml").read_text(encoding="utf-8")
                lines = ChartLines(dump).lines
                self.assertEqual({driver: steps for driver, (_, steps) in lines.items()},
                                 expected_steps(stream, best_laps((copies / "CurrentScoring.xml").read_text())))
                runs = {}
                for visit in session_record(self.work, session, "PitRecord.txt"):
                    if visit["entered"] == "-":
                        lane = "%.1f" % round(float(visit["exited"]) - float(visit["left"]), 1)
                        runs.setdefault(visit["id"], []).append((visit["lap"], lane))
                self.assertEqual(PitRuns(dump).runs, runs)
                # the results to take away are the chosen session's too
                rows = [next(csv.reader([line])) for line in csv_of(dump)[1:].split("\r\n")[1:-1]]
                slots = sorted(ET.parse(copies / "CurrentScoring.xml").getroot().iter("Slot"),
                               key=lambda slot: int(slot.findtext("Place")))
                self.assertEqual([(row[0], row[2], row[3], row[4], row[5]) for row in rows],
                                 [(s.findtext("Place"), s.findtext("DriverName"), s.findtext("VehicleName"),
                                   s.findtext("VehicleClass"), s.findtext("Laps")) for s in slots])

    def test_the_live_race_is_shown_without_a_choice(self):
        dump = self.dump("")
        page = Page(dump)
        self.assertEqual((page.body["data-showing"], page.body.get("data-session", "")), ("live", ""))
        self.assertEqual(page.text("session-type"), "Race 1")
        self.assertEqual([(name, current) for name, _, current in bar(dump)],
                         [(self.names["Practice1"], False), (self.names["Qualifying1"], False), ("", True)])
        self.assertEqual(re.findall(r'<a [^>]*href="([^"]*)"[^>]*data-session="%s"' % self.names["Qualifying1"], dump),
                         [self.url + "index.html?session=" + self.names["Qualifying1"]],
                         "each link's address keeps the choice")

    def clicked(self, query, choose):
        address = self.url + "event_click.html?" + urllib.parse.urlencode({"page": "index.html" + query,
                                                                            "choose": choose})
        dump = browser(address, "--dump-dom", budget_ms=6000)
        self.assert_race_runs()
        found = re.search(r'<pre id="clicked">(.*?)</pre>', dump, re.S).group(1)
        self.assertTrue(found, "the page never showed the session clicked")
        return json.loads(html.unescape(found))

    def test_a_click_shows_the_session_and_keeps_it_in_the_address(self):
        qualifying = self.names["Qualifying1"]
        slots = sorted(ET.parse(self.work / "RaceHost" / "Qualifying" / "CurrentScoring.xml").getroot().iter("Slot"),
                       key=lambda slot: int(slot.findtext("Place")))
        gt3 = [slot.findtext("DriverName") for slot in slots if slot.findtext("VehicleClass") == "GT3"]
        chosen = self.clicked("?class=GT3&session=" + self.names["Practice1"], qualifying)
        self.assertTrue(chosen["sameDocument"], "shown without loading the page anew")
        self.assertEqual(chosen["before"]["session"], self.names["Practice1"])
        self.assertEqual(chosen["after"]["address"], "?class=GT3&session=" + qualifying, "the other choices stay")
        self.assertEqual((chosen["after"]["sessionType"], chosen["after"]["current"]), ("Qualifying 1", [qualifying]))
        self.assertEqual(chosen["after"]["drivers"], gt3, "qualifying's GT3 cars, by the class kept in the address")
        self.assertLess(len(gt3), len(slots))
        live = self.clicked("?session=" + qualifying, "")
        self.assertTrue(live["sameDocument"])
        self.assertEqual((live["after"]["address"], live["after"]["showing"], live["after"]["sessionType"],
                          live["after"]["current"]), ("", "live", "Race 1", [""]))

    def test_a_bad_value_is_ignored_and_never_asked_for(self):
        """A ?session= the index does not list: the live race is shown, and nothing of the value is
        asked of the server (its own lighttpd, whose log is read once it stops)."""
        practice = self.names["Practice1"]
        values = ["../Zolvarin.log", "..%2FZolvarin.log", "Zolvarin", "2000-01-01-00-00-00-Race1",
                  practice + "-Scoring.xml", "Sessions/" + practice, practice + " ", practice.lower()]
        server = Lighttpd(self.folder)
        url = server.__enter__()
        try:
            for value in values:
                with self.subTest(value):
                    dump = browser(url + "index.html?session=" + urllib.parse.quote(value, safe="%"), "--dump-dom",
                                   budget_ms=3000)
                    page = Page(dump)
                    self.assertEqual(page.body["data-showing"], "live")
                    self.assertEqual(page.text("session-type"), "Race 1")
                    self.assertEqual([current for _, _, current in bar(dump)], [False, False, True])
                    self.assert_race_runs()
        finally:
            server.__exit__(None, None, None)
        asked = {request.split()[1].split("?")[0] for _, _, request in server.entries}
        self.assertEqual({path for path in asked if path.startswith("/Sessions/")},
                         {"/Sessions/SessionIndex.xml"}, "the index alone: no session was chosen")
        self.assertFalse([path for path in asked if "Zolvarin" in path or "Race1" in path], asked)


class HostileIndexTest(unittest.TestCase):
    """The index's texts are host texts (the track, the first driver's name): the bar shows them only
    as text, and a session of another track or an earlier server start is not of this event."""

    def test_the_bar_shows_the_index_s_texts_as_text_and_this_event_alone(self):
        race = race_document().read_text(encoding="utf-8")
        server = re.search(r"<ServerStart>([^<]*)<", race).group(1)
        escaped = HOSTILE_EVENT.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")

        def entry(kind, start, track, first):
            stem = "%s-%s" % (start, kind)
            return ("<Session>\n <Kind>%s</Kind>\n <Unfinished>0</Unfinished>\n <TrackName>%s</TrackName>\n"
                    " <SessionStart>%s</SessionStart>\n <SessionTime>1.0</SessionTime>\n <NumVehicles>20</NumVehicles>\n"
                    " <First>%s</First>\n <ScoringFile>%s-Scoring.xml</ScoringFile>\n <ScoringBytes>1</ScoringBytes>\n"
                    "</Session>\n" % (kind, track, start, first, stem))
        index = ('<?xml version="1.0" encoding="UTF-8"?>\n<SessionIndex>\n' +
                 entry("Practice1", "2000-01-01-10-00-00", "Rivermoor Circuit", "Old Server") +
                 entry("Practice2", server, "Elsewhere", "Other Track") +
                 entry("Qualifying1", server, "Rivermoor Circuit", escaped) + "</SessionIndex>\n")
        files = dict(race_files(), **{"Sessions/SessionIndex.xml": index})
        with Site(files) as url:
            dump = browser(url + "index.html", "--dump-dom", budget_ms=3000)
        page = Page(dump)
        self.assertNotIn("data-ran", dump)
        self.assertEqual([(name, text) for name, text, _ in bar(dump)],
                         [(server + "-Qualifying1", "Qualifying 1 " + server[11:16].replace("-", ":")), ("", "Live")])
        title = re.search(r'<a [^>]*data-session="%s-Qualifying1" title="([^"]*)"' % server, dump).group(1)
        self.assertEqual(html.unescape(title), "First: " + HOSTILE_EVENT, "the index's text decoded, as text")
        self.assertNotIn("<img", re.search(r'<nav id="event-bar".*?</nav>', dump).group(0))
        self.assertEqual(page.body["data-showing"], "live")


if __name__ == "__main__":
    race_host_test.take_build_dir(sys.argv)
    unittest.main()
