#!/usr/bin/env python3
"""The race story in headless Chromium, on the race host's real documents and streams: the history
read from the full stream (whole at first, then by Range), checked against the race model's own
record of the session (tools/race_model/lap_record.h), for a finished race and for a browser opened
while the race runs.
Run from viewer_test.py, or alone: python3 tests/viewer/race_story_test.py [WIN64_BUILD_DIR]
"""
import html
import csv
import json
import re
import shutil
import sys
import tempfile
import unittest
import urllib.parse
import xml.etree.ElementTree as ET
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from live_views_test import with_info, with_slot  # noqa: E402
from support import (RUNS, Page, Site, browser, places_and_drivers, race_document,  # noqa: E402
                     race_host_test, set_up_runs, tower, with_server_state, cell)
from story_support import (ChartLines, ControlEntries, LiveSite, PacedRace, PitRows, expected_chart,  # noqa: E402
                           expected_pits, session_record)

MEASURE = Path(__file__).resolve().parent / "story_measure.html"

setUpModule = set_up_runs


def race_copies():
    return RUNS["20"] / "RaceHost" / "Race"


def extra_run(name, *arguments):
    """A race of the race host made once for this module: its session copies."""
    if name not in RUNS:
        work = RUNS["scratch"] / name
        work.mkdir()
        result = race_host_test.race_host(work, "--sessions", "race", *arguments)
        if result.returncode != 0:
            raise AssertionError("race_host failed:\n%s\n%s" % (result.stdout, result.stderr))
        RUNS[name] = work
    return RUNS[name] / "RaceHost" / "Race"


def yellow_race():
    """20 cars with a full-course yellow (seed 1)."""
    return extra_run("yellow", "--cars", "20", "--seed", "1")


def stream_texts(stream, kind, starting=""):
    """The texts of a kind of line of a stream, in stream order."""
    found = re.findall(r"^<%s et=\"[^\"]*\">(.*)</%s>$" % (kind, kind), stream, re.M)
    return [text for text in found if text.startswith(starting)]


def story_dump(url, query="", budget_ms=3000, *extra):
    return browser(url + "index.html" + query, "--dump-dom", *extra, budget_ms=budget_ms)


def story_page(url, query="", budget_ms=3000, *extra):
    return Page(story_dump(url, query, budget_ms, *extra))


def measured_story(folder, query="", width=1280, height=720):
    """What tests/viewer/story_measure.html measured of the race story at a size."""
    with LiveSite(folder, extra_page={"story_measure.html": MEASURE}) as url:
        address = url + "story_measure.html?" + urllib.parse.urlencode(
            {"width": width, "height": height, "page": "index.html" + query})
        dom = browser(address, "--dump-dom", "--window-size=%d,%d" % (width + 40, height + 40), budget_ms=4000)
    start = dom.index('<pre id="measured">') + len('<pre id="measured">')
    return json.loads(html.unescape(dom[start:dom.index("</pre>", start)]))


def lines_by_id(dump, svg_id):
    return {line["data-id"]: line for line in ChartLines(dump, svg_id).lines}


def assert_linear(test, pairs, what):
    """The drawing's coordinates follow the values through one linear scale for all cars."""
    pairs = sorted(set(pairs))
    (v0, c0), (v1, c1) = pairs[0], pairs[-1]
    scale = (c1 - c0) / (v1 - v0)
    test.assertGreater(scale, 0, what)
    for value, coordinate in pairs:
        test.assertAlmostEqual(coordinate, c0 + (value - v0) * scale, delta=0.11, msg=what)


class HistoryReadTest(unittest.TestCase):
    def test_a_finished_race_is_read_whole_from_lap_1(self):
        laps = session_record(RUNS["20"], "Race", "LapRecord.txt")
        stops = [v for v in session_record(RUNS["20"], "Race", "PitRecord.txt") if v["entered"] != "-"]
        self.assertEqual((len(laps), len(stops)), (155, 19), "the demo race: 19 cars ran 8 laps, one retired after 3")
        with LiveSite(race_copies()) as url:
            page = story_page(url)
        self.assertEqual(page.text("story-state"), "Lap history from lap 1: 155 laps by 20 cars, 19 stops")
        self.assertEqual(page.attributes["story-state"]["data-last-lap"], max(lap["time"] for lap in laps))

    def test_a_stream_without_lap_lines_says_so(self):
        filtered = (race_copies() / "CurrentStreamFiltered.xml").read_bytes()
        with LiveSite(race_copies(), {"CurrentStream.xml": filtered}) as url:
            page = story_page(url)
        self.assertEqual(page.text("story-state"), "No lap data in this stream")

    def test_a_late_viewer_reads_the_race_from_lap_1_then_only_new_bytes(self):
        work = Path(tempfile.mkdtemp(prefix="story-late-"))
        self.addCleanup(shutil.rmtree, work, True)
        with PacedRace(work, "--cars", "20", "--sessions", "race", "--laps", "6", "--speed", "25") as race:
            race.wait_for_stream(" lap=3 point=0 ", 15)  # most of the field is on lap 4
            site = LiveSite(work / "Zolvarin")
            with site as url:
                page = story_page(url, budget_ms=6000)
            race.finish()
        laps = session_record(work, "Race", "LapRecord.txt")
        last = float(page.attributes["story-state"]["data-last-lap"])
        seen = [lap for lap in laps if float(lap["time"]) <= last]
        self.assertGreaterEqual(len(seen), 50, "the browser came late: three laps had been run")
        self.assertLess(len(seen), len(laps), "the browser came before the end")
        self.assertEqual(int(page.attributes["story-state"]["data-laps"]), len(seen),
                         "every lap completed up to the last one the page read, from lap 1")
        drawn = float(page.attributes["lap-chart-box"]["data-last-lap"])
        ChartTest.assert_charts_hold(self, page.source, [lap for lap in laps if float(lap["time"]) <= drawn])
        pits = PitRows(page.source).rows
        listed = float(page.attributes["pit-history"]["data-last-lap"])
        whole = expected_pits(session_record(work, "Race", "PitRecord.txt"), laps, until=listed)
        self.assertGreater(sum(len(car["stops"]) for car in whole.values()), 0, "stops were made by then")
        for car_id, car in whole.items():
            self.assertEqual(pits[car_id]["stops"][:len(car["stops"])], car["stops"], "stops from the first on")
        reads = site.stream_reads()
        self.assertGreaterEqual(len(reads), 3)
        self.assertEqual(reads[0][:2], (None, 200), "the first read takes the whole stream")
        length = reads[0][2]
        for wanted, status, size in reads[1:]:
            self.assertEqual((wanted, status), ("bytes=%d-" % (length - 128), 206), "then only what is new")
            length += size - 128


class ChartTest(unittest.TestCase):
    @staticmethod
    def assert_charts_hold(test, dump, laps):
        """Both charts hold every car's places and gaps of the laps given, drawn to one scale."""
        expected = expected_chart(laps)
        lap_lines, gap_lines = lines_by_id(dump, "lap-chart"), lines_by_id(dump, "gap-chart")
        test.assertEqual(set(lap_lines), set(expected))
        test.assertEqual(set(gap_lines), set(expected))
        x_pairs, place_pairs, gap_pairs = [], [], []
        for car_id, car in expected.items():
            drawn = lap_lines[car_id]
            test.assertEqual(drawn["data-driver"], car["driver"])
            test.assertEqual([int(p) for p in drawn["data-places"].split()], car["places"], car["driver"])
            test.assertEqual(gap_lines[car_id]["data-gaps"].split(), car["gaps"], car["driver"])
            test.assertEqual(len(drawn["points"]), len(car["places"]))
            x_pairs += [(lap + 1, x) for lap, (x, _) in enumerate(drawn["points"])]
            place_pairs += [(place, y) for place, (_, y) in zip(car["places"], drawn["points"])]
            gap_pairs += [(float(gap), y) for gap, (_, y) in zip(car["gaps"], gap_lines[car_id]["points"])]
        assert_linear(test, x_pairs, "laps along x")
        assert_linear(test, place_pairs, "places down y")
        foot = max(y for _, y in gap_pairs)
        assert_linear(test, [pair for pair in gap_pairs if pair[1] < foot], "gaps down y")
        test.assertEqual(sorted(gap_pairs), sorted(gap_pairs, key=lambda pair: (pair[1], pair[0])),
                         "a larger gap is never drawn above a smaller one")

    def test_the_charts_hold_every_lap_of_the_race_models_record(self):
        with LiveSite(race_copies()) as url:
            dump = story_dump(url)
        self.assert_charts_hold(self, dump, session_record(RUNS["20"], "Race", "LapRecord.txt"))

    def test_the_player_and_the_chosen_driver_are_marked_and_gaps_follow_the_chosen_car(self):
        laps = session_record(RUNS["20"], "Race", "LapRecord.txt")
        expected = expected_chart(laps)
        alex = next(car_id for car_id, car in expected.items() if car["driver"] == "Alex Brandt")
        cases = [("", {"Player"}, set(), None),
                 ("?focus=Alex%20Brandt", {"Player"}, {"Alex Brandt"}, None),
                 ("?focus=Alex%20Brandt&gap=chosen", {"Player"}, {"Alex Brandt"}, alex)]
        for query, players, chosen, against in cases:
            with self.subTest(query), LiveSite(race_copies()) as url:
                dump = story_dump(url, query)
            for svg in ("lap-chart", "gap-chart"):
                lines = ChartLines(dump, svg).lines
                self.assertEqual({l["data-driver"] for l in lines if "player" in l["classes"]}, players)
                self.assertEqual({l["data-driver"] for l in lines if "chosen" in l["classes"]}, chosen)
                marked = players | chosen
                self.assertEqual({l["data-driver"] for l in lines[-len(marked):]}, marked,
                                 "marked lines are drawn last, on top")
            gaps = {car_id: line["data-gaps"].split() for car_id, line in lines_by_id(dump, "gap-chart").items()}
            for car_id, car in expected.items():
                base = expected[against]["gaps"] if against else ["0.000"] * len(car["gaps"])
                relative = ["%.3f" % round(float(g) - float(b), 3) if i < len(base) else "-"
                            for i, (g, b) in enumerate(zip(car["gaps"], base + ["0"] * 8))]
                self.assertEqual(gaps[car_id], relative[:len(car["gaps"])], car["driver"])

    def test_a_phone_shows_the_top_ten_and_every_width_keeps_its_names_readable(self):
        top_ten = [driver for place, driver in places_and_drivers(race_document())][:10]
        with LiveSite(race_copies()) as url:
            dump = story_dump(url, "", 3000, "--window-size=400,800")
        for svg in ("lap-chart", "gap-chart"):
            self.assertEqual(sorted(l["data-driver"] for l in ChartLines(dump, svg).lines), sorted(top_ten))
        for width, height, lines in ((1920, 1080, 20), (1280, 720, 20), (400, 800, 10)):
            with self.subTest(width=width):
                m = measured_story(race_copies(), width=width, height=height)
                self.assertLessEqual(m["pageScroll"][0], m["pageScroll"][1], "no sideways scrolling")
                for chart in ("lapChart", "gapChart"):
                    self.assertEqual(m[chart]["lines"], lines)
                    self.assertGreaterEqual(m[chart]["smallestLabel"], 11, "names at least 11 px high")
                    self.assertGreaterEqual(m[chart]["width"], min(width - 60, 700))


class PitHistoryTest(unittest.TestCase):
    def test_every_stop_has_its_lap_lane_and_box_time_and_the_stints_add_up(self):
        laps = session_record(RUNS["20"], "Race", "LapRecord.txt")
        expected = expected_pits(session_record(RUNS["20"], "Race", "PitRecord.txt"), laps)
        with LiveSite(race_copies()) as url:
            rows = PitRows(story_dump(url)).rows
        self.assertEqual(rows, expected)
        self.assertEqual(expected["0"], {"stops": [("4", "50.1", "19.9")], "stints": "4 4*"},
                         "the player stopped on lap 4 for 50.1 s in the lane, 19.9 s in the box")
        self.assertEqual(expected["19"]["stints"], "3*", "a car that retired before its stop")

    def test_without_box_lines_the_box_time_comes_from_the_pit_state_seen(self):
        lines = (race_copies() / "CurrentStream.xml").read_text(encoding="utf-8").splitlines(keepends=True)
        stream = "".join(line for line in lines if "pit box</Pit>" not in line)
        entry = '<Pit et="189.4">Alex Brandt(1) entered the pit lane</Pit>\n'
        before_exit = stream[:stream.index(entry) + len(entry)]
        scoring = race_document().read_text(encoding="utf-8")
        seen = [(195.0, 2), (204.0, 3), (215.0, 3), (230.5, 4), (247.0, 0)]
        documents = [with_slot(with_info(scoring, "SessionTime", "%.1f" % time), "Alex Brandt", PitState=state)
                     for time, state in seen]
        site = Site(sequences={"CurrentScoring.xml": documents,
                               "CurrentStream.xml": [before_exit] * len(seen) + [stream]})
        with site as url:
            rows = PitRows(browser(url, "--dump-dom", budget_ms=9000)).rows
        self.assertEqual(rows["1"]["stops"], [("2", "57.1", "26.5")],
                         "in the box from 204.0, first seen out of it at 230.5")
        self.assertEqual(rows["0"]["stops"], [("4", "50.1", "")], "a stop the page did not watch has no box time")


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
            ("flag", [("flag", text) for text in reversed(re.findall(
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
        """Places 3-5 of the demo race's final document, made to run again: IntTime, IntLaps, InPits
        and FinishStatus set per case; everyone else is more than a second apart."""
        base = race_document().read_text(encoding="utf-8")
        drivers = dict((place, driver) for place, driver in places_and_drivers(race_document()))
        for driver in drivers.values():
            base = with_slot(base, driver, FinishStatus="0", IntTime="2.500")
        cases = [
            ("one pair", {4: {"IntTime": "0.741"}}, ["3 4"]),
            ("a chain of three", {4: {"IntTime": "0.741"}, 5: {"IntTime": "0.999"}}, ["3 4 5"]),
            ("a second is not within", {4: {"IntTime": "1.000"}}, []),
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


class SessionEndedTest(unittest.TestCase):
    """After the flag: CurrentScoring.xml and CurrentStream.xml in their status form (3), the final
    classification in LastSessionScoring.xml and the session's stream kept as LastSessionStream.xml."""

    def ended_files(self, **changes):
        output = RUNS["20"] / "Zolvarin"
        files = {"CurrentScoring.xml": with_server_state(output / "CurrentScoring.xml", 3),
                 "CurrentStream.xml": with_server_state(output / "CurrentStream.xml", 3),
                 "CurrentStreamFiltered.xml": (race_copies() / "CurrentStreamFiltered.xml").read_text(),
                 "LastSessionScoring.xml": race_document().read_text(encoding="utf-8"),
                 "LastSessionStream.xml": (race_copies() / "CurrentStream.xml").read_text(encoding="utf-8")}
        files.update(changes)
        return {name: text for name, text in files.items() if text is not None}

    def test_the_ended_session_shows_its_charts_pits_and_race_control_from_the_kept_stream(self):
        laps = session_record(RUNS["20"], "Race", "LapRecord.txt")
        with LiveSite(race_copies(), self.ended_files()) as url:
            dump = story_dump(url)
        page = Page(dump)
        self.assertEqual(page.attributes["server-state"]["data-state"], "ended")
        self.assertEqual(tower(page), places_and_drivers(race_document()), "the final classification")
        self.assertEqual(page.text("story-state"), "Lap history of the ended session: 155 laps by 20 cars, 19 stops")
        ChartTest.assert_charts_hold(self, dump, laps)
        self.assertEqual(PitRows(dump).rows, expected_pits(session_record(RUNS["20"], "Race", "PitRecord.txt"), laps))
        self.assertEqual(page.text("fastest-lap"), "Fastest lap: Alex Brandt, 1:27.678 on lap 6")
        self.assertEqual(ControlEntries(dump).entries[0], ["flag", "Checkered flag"], "the newest first")

    def test_without_the_kept_stream_of_this_session_no_history_is_shown(self):
        other = (race_copies() / "CurrentStream.xml").read_text(encoding="utf-8")
        start = re.search(r"<SessionStart>([^<]*)</SessionStart>", other).group(1)
        cases = [("none kept", None), ("another session's", other.replace(start, "2020-01-01-00-00-00", 1))]
        for what, kept in cases:
            with self.subTest(what), LiveSite(race_copies(), self.ended_files(**{"LastSessionStream.xml": kept})) as url:
                dump = story_dump(url)
            page = Page(dump)
            self.assertEqual(page.text("story-state"), "No lap history was kept for this session")
            self.assertEqual(ChartLines(dump, "lap-chart").lines, [])
            self.assertEqual(PitRows(dump).rows, {})

    def test_a_page_that_watched_the_session_keeps_its_history_when_none_was_kept(self):
        ended = self.ended_files(**{"LastSessionStream.xml": None})
        live_scoring = race_document().read_text(encoding="utf-8")
        live_stream = (race_copies() / "CurrentStream.xml").read_text(encoding="utf-8")
        site = Site({name: text for name, text in ended.items() if name.startswith("Last")},
                    {"CurrentScoring.xml": [live_scoring] * 3 + [ended["CurrentScoring.xml"]],
                     "CurrentStream.xml": [live_stream] * 3 + [ended["CurrentStream.xml"]],
                     "CurrentStreamFiltered.xml": [ended["CurrentStreamFiltered.xml"]]})
        with site as url:
            dump = browser(url, "--dump-dom", budget_ms=7000)
        page = Page(dump)
        self.assertEqual(page.attributes["server-state"]["data-state"], "ended")
        self.assertEqual(page.text("story-state"), "Lap history of the ended session: 155 laps by 20 cars, 19 stops")
        ChartTest.assert_charts_hold(self, dump, session_record(RUNS["20"], "Race", "LapRecord.txt"))


def renamed(text, place, name):
    """The document's text with the driver at a place renamed, escaped as the plugin escapes it."""
    old = next(slot.findtext("DriverName") for slot in ET.fromstring(text.encode("utf-8")).iter("Slot")
               if slot.findtext("Place") == str(place))
    escaped = name.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    return text.replace("<DriverName>%s</DriverName>" % old, "<DriverName>%s</DriverName>" % escaped, 1)


def csv_of(dump):
    """The text behind the results link: its data address decoded."""
    href = re.search(r'<a [^>]*id="results-csv"[^>]*>', dump).group(0)
    data = html.unescape(re.search(r'href="([^"]*)"', href).group(1))
    prefix = "data:text/csv;charset=utf-8,"
    assert data.startswith(prefix), data[:60]
    return urllib.parse.unquote(data[len(prefix):])


def ended(copies):
    """The files the page reads after the flag of a session whose copies are given."""
    status = RUNS["20"] / "Zolvarin" / "CurrentScoring.xml"
    return {"CurrentScoring.xml": with_server_state(status, 3),
            "CurrentStream.xml": with_server_state(RUNS["20"] / "Zolvarin" / "CurrentStream.xml", 3),
            "LastSessionScoring.xml": (copies / "CurrentScoring.xml").read_bytes(),
            "LastSessionStream.xml": (copies / "CurrentStream.xml").read_bytes()}


class ResultsTest(unittest.TestCase):
    HEADER = ('"Position","Slot","Driver","Vehicle","Class","Laps","Time or gap","Best lap","Best lap on lap",'
              '"Pit stops","Status"')

    def test_the_csv_of_the_demo_race_matches_the_race_models_report_line_by_line(self):
        report = (race_copies() / "Classification.txt").read_text(encoding="utf-8").splitlines()
        for what, files in (("after the flag", ended(race_copies())), ("at the flag", {})):
            with self.subTest(what), LiveSite(race_copies(), files) as url:
                text = csv_of(story_dump(url))
            self.assertTrue(text.startswith("\ufeff"), "a byte order mark for spreadsheets")
            lines = text[1:].split("\r\n")
            self.assertEqual(lines[-1], "", "every line ends in CRLF")
            self.assertEqual(lines[0], self.HEADER)
            self.assertEqual(len(lines) - 2, len(report) - 1)
            for line, expected in zip(lines[1:-1], report[1:]):
                self.assertRegex(line, r'^"[^"]*"(,"[^"]*")*$', "every field quoted")
                self.assertEqual(next(csv.reader([line])), expected.split("\t"))
        self.assertEqual(report[1], "1\t4\tHugo Ulrich\tMarlow Racing #200 GT3\tGT3\t8\t12:38.269\t1:28.568\t7\t1\tFinished")
        self.assertEqual(report[20], "20\t19\tCarla Keller\tVellmar Autosport #155 GT4\tGT4\t3\t4 laps\t1:37.961\t3\t0\tDNF")

    def test_no_name_runs_as_a_formula_and_quotes_stay_text(self):
        names = [(2, '=HYPERLINK("http://x")', '"\'=HYPERLINK(""http://x"")"'), (3, "+1+2", '"\'+1+2"'),
                 (4, "-3", '"\'-3"'), (5, "@SUM(A1)", '"\'@SUM(A1)"'),
                 (6, 'Jürgen "Jay" Müller', '"Jürgen ""Jay"" Müller"'), (7, "a, b; c", '"a, b; c"')]
        document = race_document().read_text(encoding="utf-8")
        for place, name, _ in names:
            document = renamed(document, place, name)
        with LiveSite(race_copies(), {"CurrentScoring.xml": document}) as url:
            lines = csv_of(story_dump(url))[1:].split("\r\n")
        for place, name, field in names:
            with self.subTest(name):
                self.assertIn("," + field + ",", lines[place])
                self.assertEqual(next(csv.reader([lines[place]]))[2], "'" * (name[0] in "=+-@") + name)

    def test_the_print_view_puts_40_cars_on_one_a4_page(self):
        cases = [("40 cars", extra_run("forty", "--cars", "40", "--laps", "2", "--seed", "40"), 1),
                 ("128 cars", RUNS["128"] / "RaceHost" / "Race", 2)]
        for what, copies, pages in cases:
            with self.subTest(what), LiveSite(copies, ended(copies)) as url:
                pdf = Path(tempfile.mkdtemp(prefix="story-print-")) / "print.pdf"
                self.addCleanup(shutil.rmtree, pdf.parent, True)
                browser(url + "index.html", "--print-to-pdf=" + str(pdf), "--no-pdf-header-footer", budget_ms=3000)
                data = pdf.read_bytes()
            counts = [int(n) for n in re.findall(rb"/Type\s*/Pages\b[^>]*?/Count\s+(\d+)", data) +
                      re.findall(rb"/Count\s+(\d+)[^>]*?/Type\s*/Pages\b", data)]
            self.assertEqual(counts, [pages], what)


class DelayTest(unittest.TestCase):
    """?delay=2.5 with the page polling once a second: the read of poll j shows what the read of
    poll j-3 got (the first read until then)."""

    def sequences(self, scoring, times):
        lines = (race_copies() / "CurrentStream.xml").read_text(encoding="utf-8").splitlines(keepends=True)
        body = lines.index("<Stream>\n") + 1
        streams = ["".join(lines[:body + 40 * (i + 1)]) for i in range(len(times))]
        documents = [with_info(scoring, "SessionTime", "%.1f" % time) for time in times]
        return documents, streams

    def test_every_view_shows_the_data_of_three_polls_before(self):
        times = [800.0 + 7 * i for i in range(30)]
        documents, streams = self.sequences(race_document().read_text(encoding="utf-8"), times)
        site = Site(sequences={"CurrentScoring.xml": documents, "CurrentStream.xml": streams})
        with site as url:
            page = Page(browser(url + "index.html?delay=2.5", "--dump-dom", budget_ms=7000))
        polls = int(page.body["data-polls"])
        self.assertGreaterEqual(polls, 6)
        shown = polls - 1 - 3
        self.assertRegex(page.text("server-state"), r"^Live: session time %s, 20 cars, updated " %
                         re.escape("%d:%02d" % divmod(int(times[shown]), 60)))
        self.assertEqual(int(page.attributes["story-state"]["data-laps"]), streams[shown].count(" point=0 "))
        self.assertEqual(page.text("delay-note"), "2.5 s delay")
        fetched = [name for name, _, _ in site.requests if name == "CurrentScoring.xml"]
        self.assertEqual(len(fetched), polls, "each poll still reads the file once")

    def test_the_tower_overlay_is_late_too(self):
        practice = (RUNS["20"] / "RaceHost" / "Practice" / "CurrentScoring.xml").read_text(encoding="utf-8")
        times = [100.0 + 13 * i for i in range(30)]
        documents, _ = self.sequences(practice, times)
        with Site(sequences={"CurrentScoring.xml": documents}) as url:
            page = Page(browser(url + "index.html?overlay=tower&delay=2.5", "--dump-dom", budget_ms=7000))
        polls = int(page.body["data-polls"])
        heads = []
        for index in (polls - 1 - 3, polls - 1):
            with Site({"CurrentScoring.xml": documents[index]}) as url:
                heads.append(Page(browser(url + "index.html?overlay=tower", "--dump-dom", budget_ms=2000)))
        self.assertEqual(page.text("overlay-head"), heads[0].text("overlay-head"))
        self.assertNotEqual(page.text("overlay-head"), heads[1].text("overlay-head"), "not the newest document")
        self.assertNotIn("delay-note", page.attributes, "no note on an overlay")


if __name__ == "__main__":
    race_host_test.take_build_dir(sys.argv)
    unittest.main()
