#!/usr/bin/env python3
"""Practice and qualifying in headless Chromium, on the race host's real documents and streams: the
session's kind from SessionID (never MaxLaps), the first car's word, the best-lap step chart in
place of the lap and gap charts, no battles outside a race under green, the qualifying pit table
against the race host's PitRecord.txt, an out-lap's splits never a session best, and no run from
the box among race control's fastest laps.
Run from viewer_test.py, or alone: python3 tests/viewer/story_timed_test.py [WIN64_BUILD_DIR]
"""
import html.parser
import re
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from live_views_test import rows_by_driver, with_slot  # noqa: E402
from support import (cell, cell_classes, Page, places_and_drivers, race_document, race_host_test, RUNS,  # noqa: E402
                     set_up_runs, VIEWER)
from story_support import ControlEntries, LiveSite, race_copies, session_record, story_dump  # noqa: E402

setUpModule = set_up_runs


def copies(session):
    return RUNS["20"] / "RaceHost" / session


def scoring(session):
    return (copies(session) / "CurrentScoring.xml").read_text(encoding="utf-8")


def with_info(text, **values):
    for element, value in values.items():
        text, count = re.subn(r"<%s>[^<]*</%s>" % (element, element), "<%s>%s</%s>" % (element, value, element),
                              text, count=1)
        assert count == 1, element
    return text


def best_laps(text):
    return {slot.findtext("DriverName"): slot.findtext("BestLap") for slot in ET.fromstring(text).iter("Slot")}


def expected_steps(stream, bests):
    """Per driver the steps of its best lap from the stream's own lines: each lap the host counted
    that beat the driver's best so far, as "et:best". A timed session's lap the driver began by
    leaving the box (from the end of the lap before, included, to its own end), one without both
    sector lines (point=1, point=2) and one below the document's BestLap are ones the host did not
    count."""
    steps, splits, lap_end, departures = {}, {}, {}, {}
    for et, name in re.findall(r"^<Pit et=\"([^\"]*)\">(.*)\(\d+\) left the pit box</Pit>$", stream, re.M):
        departures.setdefault(name, []).append(float(et))
    for name, lap, point, lap_time, et in re.findall(
            r"^<Score et=\"[^\"]*\">(.*)\(\d+\) lap=(\d+) point=(\d) t=(\S+) et=(\S+)</Score>$", stream, re.M):
        if point != "0":
            if float(lap_time) > 0:
                splits.setdefault((name, lap), set()).add(point)
            continue
        start, end = lap_end.get(name, float("-inf")), float(et)
        lap_end[name] = end
        time, best = float(lap_time), float(bests[name])
        out_lap = any(start <= left < end for left in departures.get(name, []))
        timed = splits.pop((name, lap), set()) == {"1", "2"}
        own = steps.setdefault(name, [])
        if (time > 0 and timed and not out_lap and not (best > 0 and round(time * 1000) < round(best * 1000))
                and (not own or time < float(own[-1].split(":")[1]))):
            own.append("%.3f:%.3f" % (float(et), time))
    return {name: " ".join(own) for name, own in steps.items() if own}


class ChartLines(html.parser.HTMLParser):
    """The best-lap chart's lines in a dump: driver -> (data-best, data-bests), and the names at the
    lines' ends in drawing order."""

    def __init__(self, text):
        super().__init__()
        self.lines, self.labels, self.inside, self.label = {}, [], False, False
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "svg":
            self.inside = attrs.get("id") == "best-chart"
        elif self.inside and tag == "g" and "data-bests" in attrs:
            self.lines[attrs["data-driver"]] = (attrs["data-best"], attrs["data-bests"])
        self.label = self.inside and tag == "text" and attrs.get("class") == "car-label"

    def handle_data(self, data):
        if self.label:
            self.labels.append(data)
            self.label = False


class PitRuns(html.parser.HTMLParser):
    """The pit table's runs out of the garage: car id -> [(lap, lane)], and every row's id."""

    def __init__(self, text):
        super().__init__()
        self.runs, self.current, self.ids = {}, None, []
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "tbody":
            self.current = "" if attrs.get("id") == "pit-rows" else None
        elif self.current is not None and tag == "tr":
            self.current = attrs["data-id"]
            self.ids.append(self.current)
        elif self.current and tag == "span" and "pit-run" in attrs.get("class", "").split():
            self.runs.setdefault(self.current, []).append((attrs["data-lap"], attrs["data-lane"]))

    def handle_endtag(self, tag):
        if tag == "tbody":
            self.current = None


def hidden(page, element_id):
    return "hidden" in page.attributes[element_id]


class TimedStoryTest(unittest.TestCase):
    def test_a_timed_session_draws_each_cars_best_lap_against_session_time(self):
        for session in ("Practice", "Qualifying"):
            text = scoring(session)
            stream = (copies(session) / "CurrentStream.xml").read_text(encoding="utf-8")
            with self.subTest(session), LiveSite(copies(session)) as url:
                dump = story_dump(url)
            page = Page(dump)
            self.assertEqual(page.text("story-head"), "Session story")
            self.assertTrue(hidden(page, "lap-chart-box") and hidden(page, "gap-chart-box"), "no lap or gap chart")
            self.assertFalse(hidden(page, "best-chart-box"))
            lines = ChartLines(dump).lines
            bests = best_laps(text)
            self.assertEqual({driver: best for driver, (best, _) in lines.items()},
                             {driver: best for driver, best in bests.items() if float(best) > 0}, "the tower's bests")
            labels = sorted(ChartLines(dump).labels, key=lambda label: int(label.split()[0]))
            self.assertEqual([label.rsplit(" ", 1)[0] for label in labels],
                             ["%d %s" % place for place in places_and_drivers(copies(session) / "CurrentScoring.xml")],
                             "the tower's places")
            self.assertEqual({driver: steps for driver, (_, steps) in lines.items()}, expected_steps(stream, bests))
            first = Page(dump).rows["tower-rows"][0]
            self.assertEqual(cell(first, "gap"), "Fastest")
        self.assertEqual(ChartLines(dump).lines["Karel Nilsen"], ("92.605", "212.701:92.605"),
                         "lap 1 is his run from the box")
        self.assertIn("7 Player 1:33.681", ChartLines(dump).labels)

    def test_race_control_lists_no_run_from_the_box_as_a_fastest_lap(self):
        # every car's lap 1 of the qualifying is its run from the box, slower than its later laps:
        # listed, they came after the session's best as "new fastest laps" the host never timed
        with LiveSite(copies("Qualifying")) as url:
            dump = story_dump(url, "?rc=fastest")
        self.assertEqual(Page(dump).text("fastest-lap"), "Fastest lap: Karel Nilsen, 1:32.605 on lap 2")
        self.assertEqual(ControlEntries(dump).entries, [
            ["fastest", "Karel Nilsen: 1:32.605 on lap 2"], ["fastest", "Hugo Ulrich: 1:32.926 on lap 2"],
            ["fastest", "Alex Brandt: 1:33.494 on lap 2"], ["fastest", "Player: 1:33.681 on lap 2"]])

    def test_a_race_keeps_its_lap_and_gap_charts(self):
        with LiveSite(race_copies()) as url:
            page = Page(story_dump(url))
        self.assertEqual(page.text("story-head"), "Race story")
        self.assertTrue(hidden(page, "best-chart-box"))
        self.assertFalse(hidden(page, "lap-chart-box") or hidden(page, "gap-chart-box"))
        self.assertEqual(cell(page.rows["tower-rows"][0], "gap"), "Leader")

    def test_the_kind_comes_from_session_id_never_max_laps(self):
        cases = [("a qualifying with a lap limit", "Qualifying", {"MaxLaps": "12"}, "Session story", "0:00 left",
                  "Fastest", True),
                 ("a race of time", "Race", {"MaxLaps": "2147483647"}, "Race story", "5:38 left", "Leader", False)]
        for what, session, changes, head, remaining, first, timed in cases:
            text = with_info(scoring(session), **changes)
            with self.subTest(what), LiveSite(copies(session), {"CurrentScoring.xml": text}) as url:
                dump = story_dump(url)
            page = Page(dump)
            self.assertEqual(page.text("story-head"), head)
            self.assertEqual(page.text("remaining"), remaining)
            body = re.search(r"<body[^>]*>", dump).group(0)
            self.assertEqual(bool(re.search(r'class="[^"]*\btimed\b', body)), timed)
            self.assertEqual(cell(page.rows["tower-rows"][0], "gap"), first)

    def test_no_first_car_word_before_a_time(self):
        practice = scoring("Practice")
        for driver in best_laps(practice):
            practice = with_slot(practice, driver, BestLap="-1.000")
        race = with_info(scoring("Race"), SessionState="4")
        for _, driver in places_and_drivers(race_document()):
            race = with_slot(race, driver, Laps="0")
        cases = [("practice, no best lap yet", copies("Practice"), practice, ""),
                 ("a race on the grid", race_copies(), race, ""),
                 ("the race at the green flag", race_copies(), with_info(race, SessionState="5"), "Leader")]
        for what, folder, text, word in cases:
            with self.subTest(what), LiveSite(folder, {"CurrentScoring.xml": text}) as url:
                rows = Page(story_dump(url)).rows["tower-rows"]
            self.assertEqual(cell(rows[0], "gap"), word)


class TimedBattleTest(unittest.TestCase):
    def test_battles_only_in_a_race_under_green(self):
        """Places 1 and 2 set 0.400 s apart on the same lap, both running and on track."""
        def close(text):
            drivers = [driver for _, driver in places_and_drivers(copies("Race") / "CurrentScoring.xml")]
            for driver in drivers:
                text = with_slot(text, driver, FinishStatus="0", InPits="0", IntTime="2.500", IntLaps="0")
            return with_slot(text, drivers[1], IntTime="0.400")

        race = with_info(close(scoring("Race")), SessionState="5")
        cases = [
            ("the race under green", race_copies(), race, ["1 2"]),
            ("a local yellow in sector 1 leaves it", race_copies(), with_info(race, SectorFlags="0::1::0"), ["1 2"]),
            ("a full-course yellow", race_copies(), with_info(race, SessionState="6"), []),
            ("the safety car on its way", race_copies(), with_info(race, YellowFlagState="1"), []),
            ("the chequered flag", race_copies(), with_info(race, SessionState="8"), []),
            ("practice", copies("Practice"), with_info(close(scoring("Practice")), SessionState="5"), []),
            ("qualifying", copies("Qualifying"), with_info(close(scoring("Qualifying")), SessionState="5"), []),
        ]
        for what, folder, text, expected in cases:
            with self.subTest(what), LiveSite(folder, {"CurrentScoring.xml": text}) as url:
                dump = story_dump(url)
            self.assertEqual(re.findall(r'<span class="battle" data-places="([0-9 ]+)">', dump), expected)
            self.assertEqual(hidden(Page(dump), "battles"), not expected, "no list of battles without one")
            marked = [row["cells"][0] for row in Page(dump).rows["tower-rows"] if "battle" in row["class"].split()]
            self.assertEqual(" ".join(marked), " ".join(expected), "the tower marks the same cars")


class QualifyingPitsTest(unittest.TestCase):
    def test_every_car_has_its_run_out_of_the_garage(self):
        record = session_record(RUNS["20"], "Qualifying", "PitRecord.txt")
        expected = {}
        for visit in record:
            if visit["entered"] == "-":
                lane = "%.1f" % round(float(visit["exited"]) - float(visit["left"]), 1)
                expected.setdefault(visit["id"], []).append((visit["lap"], lane))
        self.assertEqual(len(expected), 20)
        with LiveSite(copies("Qualifying")) as url:
            runs = PitRuns(story_dump(url)).runs
        self.assertEqual(runs, expected)
        self.assertEqual(runs["0"], [("1", "16.2")], "the player left the box at 6.1 and the lane at 22.3")

    def test_cars_leaving_the_lane_or_not_yet_out_have_their_rows(self):
        """The stream as it stood at 40 s: some cars had left the box and not the lane, some were
        still in their garage."""
        stream = (copies("Qualifying") / "CurrentStream.xml").read_text(encoding="utf-8")
        cut = stream[:stream.index('<Pit et="41.1">')]
        with LiveSite(copies("Qualifying"), {"CurrentStream.xml": cut}) as url:
            dump = story_dump(url)
        self.assertEqual(sorted(PitRuns(dump).ids, key=int), [str(n) for n in range(20)])
        leaving = re.findall(r'<span class="pit-run open" data-lap="1" data-lane="">Lap 1: leaving the pits</span>', dump)
        left = set(re.findall(r"\((\d+)\) left the pit box", cut)) - set(re.findall(r"\((\d+)\) exited the pit lane", cut))
        self.assertEqual(len(leaving), len(left))
        self.assertGreater(len(left), 0, "the cut holds cars leaving the lane")


class OutLapTest(unittest.TestCase):
    def test_an_out_laps_first_split_is_no_session_best(self):
        text = with_info(scoring("Qualifying"), SessionState="5")
        out = with_slot(text, "Karel Nilsen", Laps="0", CurS1="20.000", CurS2="-1.000")
        cases = [("on its out-lap", out, False), ("on a flying lap", with_slot(out, "Karel Nilsen", Laps="1"), True)]
        for what, document, best in cases:
            with self.subTest(what), LiveSite(copies("Qualifying"), {"CurrentScoring.xml": document}) as url:
                rows = rows_by_driver(Page(story_dump(url, "", 3000, "--window-size=1920,1080")))
            self.assertEqual(cell(rows["Karel Nilsen"], "sector", 0), "20.000")
            self.assertEqual("session-best" in cell_classes(rows["Karel Nilsen"], "sector", 0), best)


class LegacyViewTest(unittest.TestCase):
    """CurrentScoring.xsl, the document's own view in a browser, by the same rules."""

    def transformed(self, text):
        result = subprocess.run(["xsltproc", str(VIEWER / "CurrentScoring.xsl"), "-"], input=text,
                                capture_output=True, text=True, check=True)
        return Page(result.stdout)

    def test_the_kind_from_session_id_and_no_first_car_word_before_a_time(self):
        practice = scoring("Practice")
        for driver in best_laps(practice):
            practice = with_slot(practice, driver, BestLap="-1.000")
        cases = [("qualifying with a lap limit", with_info(scoring("Qualifying"), MaxLaps="12"), "Fastest", False),
                 ("practice before a time", practice, "", False),
                 ("the race", scoring("Race"), "Leader", True),
                 ("the race on the grid", with_slot(with_info(scoring("Race"), SessionState="4"), "Hugo Ulrich",
                                                     Laps="0"), "", True)]
        for what, text, word, laps in cases:
            with self.subTest(what):
                page = self.transformed(text)
                self.assertEqual(page.rows["tbody"][0]["cells"][7], word, "the first row's gap")
                self.assertEqual("laps left" in page.text("remaining"), laps)


if __name__ == "__main__":
    race_host_test.take_build_dir(sys.argv)
    unittest.main()
