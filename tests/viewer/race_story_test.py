#!/usr/bin/env python3
"""The race story in headless Chromium, on the race host's real documents and streams: the history
read from the full stream (whole at first, then by Range), checked against the race model's own
record of the session (tools/race_model/lap_record.h), for a finished race and for a browser opened
while the race runs.
Run from viewer_test.py, or alone: python3 tests/viewer/race_story_test.py [WIN64_BUILD_DIR]
"""
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from support import RUNS, Page, browser, race_host_test, set_up_runs  # noqa: E402
from story_support import LiveSite, PacedRace, record, session_record  # noqa: E402

setUpModule = set_up_runs


def race_copies():
    return RUNS["20"] / "RaceHost" / "Race"


def story_page(url, query="", budget_ms=3000, *extra):
    return Page(browser(url + "index.html" + query, "--dump-dom", *extra, budget_ms=budget_ms))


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
        with PacedRace(work, "--cars", "20", "--sessions", "race", "--laps", "4", "--speed", "25") as race:
            race.wait_for_stream(" lap=2 point=0 ", 15)  # most of the field is on lap 3
            site = LiveSite(work / "Zolvarin")
            with site as url:
                page = story_page(url, budget_ms=6000)
            race.finish()
        laps = session_record(work, "Race", "LapRecord.txt")
        last = float(page.attributes["story-state"]["data-last-lap"])
        seen = [lap for lap in laps if float(lap["time"]) <= last]
        self.assertGreaterEqual(len(seen), 30, "the browser came late: two laps had been run")
        self.assertLess(len(seen), len(laps), "the browser came before the end")
        self.assertEqual(int(page.attributes["story-state"]["data-laps"]), len(seen),
                         "every lap completed up to the last one the page read, from lap 1")
        reads = site.stream_reads()
        self.assertGreaterEqual(len(reads), 3)
        self.assertEqual(reads[0][:2], (None, 200), "the first read takes the whole stream")
        length = reads[0][2]
        for wanted, status, size in reads[1:]:
            self.assertEqual((wanted, status), ("bytes=%d-" % (length - 128), 206), "then only what is new")
            length += size - 128


if __name__ == "__main__":
    race_host_test.take_build_dir(sys.argv)
    unittest.main()
