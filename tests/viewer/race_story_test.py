#!/usr/bin/env python3
"""The race story in headless Chromium, on the race host's real documents and streams: the history
read from the full stream (whole at first, then by Range), the lap chart and gap chart and the pit
history, checked against the race model's own record of the session (tools/race_model/lap_record.h),
for a finished race, for a browser opened while the race runs, and after the flag.
Run from viewer_test.py, or alone: python3 tests/viewer/race_story_test.py [WIN64_BUILD_DIR]
"""
import re
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from live_views_test import with_info, with_slot  # noqa: E402
from support import (browser, Page, places_and_drivers, race_document, race_host_test, RUNS,  # noqa: E402
                     set_up_runs, Site, tower, with_server_state)
from story_support import (assert_charts_hold, ChartLines, ControlEntries, ended,  # noqa: E402
                           expected_chart, expected_pits, lines_by_id, LiveSite, measured_story,
                           PacedRace, PitRows, race_copies, session_record, story_dump,
                           story_page)

setUpModule = set_up_runs


class HistoryReadTest(unittest.TestCase):
    def test_a_finished_race_is_read_whole_from_lap_1(self):
        laps = session_record(RUNS["20"], "Race", "LapRecord.txt")
        stops = [v for v in session_record(RUNS["20"], "Race", "PitRecord.txt") if v["entered"] != "-"]
        self.assertEqual((len(laps), len(stops)), (155, 19), "the demo race: 19 cars ran 8 laps, one retired after 3")
        with LiveSite(race_copies()) as url:
            page = story_page(url)
        self.assertEqual(page.text("story-state"), "Lap history from lap 1: 155 laps by 20 cars, 19 stops")
        self.assertEqual(page.attributes["story-state"]["data-last-lap"], max(lap["time"] for lap in laps))

    def test_a_stream_without_lap_lines_is_a_race_before_its_first_lap(self):
        """Before the first lap a stream has no lap line: said as the race's state, not as a fault;
        after the session, that none was completed."""
        filtered = (race_copies() / "CurrentStreamFiltered.xml").read_bytes()
        cases = [("live", {"CurrentStream.xml": filtered}, "The story begins when the first lap is completed"),
                 ("ended", dict(ended(race_copies()), **{"LastSessionStream.xml": filtered}),
                  "No lap was completed in this session")]
        for what, replaced, text in cases:
            with self.subTest(what), LiveSite(race_copies(), replaced) as url:
                self.assertEqual(story_page(url).text("story-state"), text)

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
        assert_charts_hold(self, page.source, [lap for lap in laps if float(lap["time"]) <= drawn])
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
    def test_the_charts_hold_every_lap_of_the_race_models_record(self):
        with LiveSite(race_copies()) as url:
            dump = story_dump(url)
        assert_charts_hold(self, dump, session_record(RUNS["20"], "Race", "LapRecord.txt"))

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
        assert_charts_hold(self, dump, laps)
        self.assertEqual(PitRows(dump).rows, expected_pits(session_record(RUNS["20"], "Race", "PitRecord.txt"), laps))
        self.assertEqual(page.text("fastest-lap"), "Fastest lap: Alex Brandt, 1:27.678 on lap 6")
        self.assertIn('<Flag et="', (race_copies() / "CurrentStream.xml").read_text(encoding="utf-8").split(
            "Checkered flag</Flag>")[0][-30:], "the host's line stays as the host wrote it")
        self.assertEqual(ControlEntries(dump).entries[0], ["flag", "Chequered flag"],
                         "the newest first, in the page's word as the head says it")
        self.assertEqual(page.text("flag"), "Chequered flag")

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
        assert_charts_hold(self, dump, session_record(RUNS["20"], "Race", "LapRecord.txt"))

if __name__ == "__main__":
    race_host_test.take_build_dir(sys.argv)
    unittest.main()
