#!/usr/bin/env python3
"""Race control's panel in headless Chromium, on the race host's real streams: its filters by kind,
the fastest-lap announcement, and battles (the rule, its list and its marks in the tower, with
each car's stint beside its stops).
Run from viewer_test.py, or alone: python3 tests/viewer/story_control_test.py [WIN64_BUILD_DIR]
"""
import re
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from live_views_test import with_slot  # noqa: E402
from support import (cell, Page, places_and_drivers, race_document, race_host_test, RUNS,  # noqa: E402
                     set_up_runs)
from story_support import (ControlEntries, expected_pits, LiveSite, race_copies, session_record,  # noqa: E402
                           story_dump, stream_texts, yellow_race)

setUpModule = set_up_runs


# The host's lines that the page names in its own words (the head's flag among them).
PAGE_WORDS = {"Checkered flag": "Chequered flag"}


class RaceControlTest(unittest.TestCase):
    PENALTIES = ('<Penalty et="300.0">Kai Santos(11) drive-through penalty</Penalty>\n'
                 '<Chat et="310.0">Race Control: Milan Arnaud(13) stop/go penalty for speeding in the pit lane</Chat>\n')

    def test_each_kind_has_its_filter_and_the_list_is_newest_first(self):
        stream = (yellow_race() / "CurrentStream.xml").read_text(encoding="utf-8") + self.PENALTIES
        flags = stream_texts(stream, "Flag")
        self.assertEqual([f for f in flags if "yellow" in f or "resumes" in f],
                         ["Full course yellow", "Green flag, racing resumes"], "the run has its yellow")
        incidents = stream_texts(stream, "Incident")
        messages = [m[len("Race Control: "):] for m in stream_texts(stream, "Chat", "Race Control: ")]
        cases = [
            ("fcy", [("fcy", "Green flag, racing resumes"), ("fcy", "Full course yellow")]),
            ("incident", [("incident", text) for text in reversed(incidents)]),
            ("penalty", [("penalty", "Milan Arnaud(13) stop/go penalty for speeding in the pit lane"),
                         ("penalty", "Kai Santos(11) drive-through penalty")]),
            ("message,penalty", [(kind, text) for _, kind, text in sorted(
                [(float(et), "penalty", text) for et, text in re.findall(r'^<Penalty et="([^"]*)">(.*)</Penalty>$',
                                                                          stream, re.M)] +
                [(float(et), "penalty" if "penalty" in text else "message", text) for et, text in
                 re.findall(r'^<Chat et="([^"]*)">Race Control: (.*)</Chat>$', stream, re.M)], reverse=True)]),
            ("flag", [("flag", PAGE_WORDS.get(text, text)) for text in reversed(re.findall(
                r"^<(?:Flag|Sector) et=\"[^\"]*\">(.*)</(?:Flag|Sector)>$", stream, re.M))
                if text not in ("Full course yellow", "Green flag, racing resumes")]),
        ]
        with LiveSite(yellow_race(), {"CurrentStream.xml": stream}) as url:
            for query, expected in cases:
                with self.subTest(query):
                    dump = story_dump(url, "?rc=" + query)
                    self.assertEqual([tuple(entry) for entry in ControlEntries(dump).entries], expected)
                    current = [re.search(r'data-kind="(\w+)"', link).group(1)
                               for link in re.findall(r"<a [^>]*>", dump) if 'class="current"' in link
                               and "data-kind" in link]
                    self.assertEqual(sorted(current), sorted(query.split(",")))
            everything = [tuple(entry) for entry in ControlEntries(story_dump(url)).entries]
        kinds = [kind for kind, _ in everything]
        self.assertEqual((kinds.count("incident"), kinds.count("fcy"), kinds.count("penalty")), (len(incidents), 2, 2))
        self.assertEqual(kinds.count("message"), len(messages) - 1)

    def test_the_fastest_lap_is_announced_and_a_lap_the_host_did_not_count_is_passed_over(self):
        scoring = race_document().read_text(encoding="utf-8")
        uncounted = with_slot(scoring, "Alex Brandt", BestLap="88.666")
        cases = [(scoring, "Fastest lap: Alex Brandt, 1:27.678 on lap 6", ("Alex Brandt", "87.678", "6")),
                 (uncounted, "Fastest lap: Karel Nilsen, 1:28.009 on lap 6", ("Karel Nilsen", "88.009", "6"))]
        for document, line, values in cases:
            with self.subTest(line), LiveSite(race_copies(), {"CurrentScoring.xml": document}) as url:
                dump = story_dump(url, "?rc=fastest")
            page = Page(dump)
            self.assertEqual(page.text("fastest-lap"), line)
            attributes = page.attributes["fastest-lap"]
            self.assertEqual((attributes["data-driver"], attributes["data-time"], attributes["data-lap"]), values)
            times = [re.search(r"(\d+:\d\d\.\d{3})", text).group(1) for _, text in ControlEntries(dump).entries]
            self.assertEqual(times, sorted(times), "each entry a new fastest lap, newest first")
            self.assertEqual(ControlEntries(dump).entries[0][1], "%s: %s on lap %s" % (
                values[0], line.split(", ")[1].split(" ")[0], values[2]))


class BattleTest(unittest.TestCase):
    def test_cars_within_a_second_on_the_same_lap_and_on_track_are_in_battle(self):
        """Places 3-5 of the demo race's final document, made to run again under green: IntTime,
        IntLaps, InPits and FinishStatus set per case; everyone else is more than a second apart."""
        base = race_document().read_text(encoding="utf-8").replace("<SessionState>8<", "<SessionState>5<", 1)
        drivers = dict((place, driver) for place, driver in places_and_drivers(race_document()))
        for driver in drivers.values():
            base = with_slot(base, driver, FinishStatus="0", IntTime="2.500")
        cases = [
            ("one pair", {4: {"IntTime": "0.741"}}, ["3 4"]),
            ("a chain of three", {4: {"IntTime": "0.741"}, 5: {"IntTime": "0.999"}}, ["3 4 5"]),
            ("a second is within", {4: {"IntTime": "1.000"}}, ["3 4"]),
            ("a thousandth past a second is not", {4: {"IntTime": "1.001"}}, []),
            ("a lap down", {4: {"IntTime": "0.500", "IntLaps": "1"}}, []),
            ("two apart", {4: {"IntTime": "0.300"}, 6: {"IntTime": "0.200"}}, ["3 4", "5 6"]),
            ("the car ahead in the pit lane", {4: {"IntTime": "0.500"}, 3: {"InPits": "1"}}, []),
            ("the car behind has finished", {4: {"IntTime": "0.500", "FinishStatus": "1"}}, []),
            ("the leader and the second", {2: {"IntTime": "0.100"}}, ["1 2"]),
        ]
        for what, changes, expected in cases:
            document = base
            for place, values in changes.items():
                document = with_slot(document, drivers[place], **values)
            with self.subTest(what), LiveSite(race_copies(), {"CurrentScoring.xml": document}) as url:
                dump = story_dump(url)
            self.assertEqual(re.findall(r'<span class="battle" data-places="([0-9 ]+)">', dump), expected)
            marked = [row["cells"][0] for row in Page(dump).rows["tower-rows"] if "battle" in row["class"].split()]
            self.assertEqual(" ".join(marked), " ".join(expected), "the tower marks the same cars")

    def test_the_tower_shows_each_running_cars_laps_in_its_stint(self):
        base = race_document().read_text(encoding="utf-8")
        drivers = dict(places_and_drivers(race_document()))
        for driver in drivers.values():
            base = with_slot(base, driver, FinishStatus="0")
        base = with_slot(base, drivers[5], InPits="1", PitState="2")
        laps = session_record(RUNS["20"], "Race", "LapRecord.txt")
        stints = expected_pits(session_record(RUNS["20"], "Race", "PitRecord.txt"), laps)
        ids = {lap["driver"]: lap["id"] for lap in laps}
        with LiveSite(race_copies(), {"CurrentScoring.xml": base}) as url:
            rows = Page(story_dump(url, "", 3000, "--window-size=1920,1080")).rows["tower-rows"]
        shown = {cell(row, "driver"): [laps.lstrip("\u21bb") for laps in cell(row, "stops").split()[1:]]
                 for row in rows}
        self.assertEqual(shown[drivers[5]], [], "no stint while in the pit lane")
        for driver, laps_in_stint in shown.items():
            if driver != drivers[5]:
                expected = stints[ids[driver]]["stints"].split()[-1].rstrip("*")
                self.assertEqual(laps_in_stint, [expected], driver)
        self.assertEqual(shown["Player"], ["4"], "the player stopped on lap 4 of 8")

if __name__ == "__main__":
    race_host_test.take_build_dir(sys.argv)
    unittest.main()
